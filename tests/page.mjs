// tavorin.html in a headless browser, opened from disk:
//   node page.mjs cases MODULES PAGE OUT_DIR CASE_DIR...
//     converts each case's input.s19 through the file input and checks the
//     status (the first number of #status), the messages (#messages, each
//     write with its channel), the bytes of a#result and the first lines
//     shown against the case's status, stdout, console and expected.s19 (or
//     no-output); then the worked example (the last case) under other names
//     (~new.s19 among them), dropped on the page (outside the box, and
//     several files at once), and picked after a slow pick; the
//     accessibility check (axe-core, WCAG 2.1 A and AA) on the start, the
//     success and the failure (nothing written, and a partial ~new.s19), and
//     screenshots of them at 1280 and 390 pixels, in the light and the dark
//     scheme, in OUT_DIR;
//   node page.mjs keyboard MODULES PAGE OUT_DIR CASE_DIR
//     picks the case's file and downloads ~new.s19 with the keyboard alone;
//   node page.mjs check MODULES PAGE OUT_DIR CASE_DIR REJECTED_CASE_DIR
//     PAGE holds the build's tavorin-check: its #check holds the lines
//     of TAVORIN_CHECK_EXPECTED (the check's report under node); PAGE with
//     "-without-check" before ".html" is made without it: it has no #check;
//     PAGE with "-with-check" is made with a stand-in for it
//     (check_stand_in.cpp): its lines stand in #check, one a line, naming
//     the file as picked, after a success and after a rejection.
// Each fails on any request beyond the page's own file, on any script error
// and on anything written to the console.  TAVORIN_BROWSER is chromium
// (the default; playwright-core drives /usr/bin/chromium, or
// TAVORIN_CHROMIUM) or firefox (puppeteer-core drives /usr/bin/firefox-esr,
// or TAVORIN_FIREFOX, through WebDriver BiDi).  MODULES holds the drivers
// and axe-core (tests/tools.sh: web_prefix).
import { readFileSync, readdirSync, existsSync, mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, basename } from 'node:path';
import { pathToFileURL } from 'node:url';

const [mode, modules, pagePath, outDir, ...caseDirs] = process.argv.slice(2);
const need = createRequire(join(modules, 'x.js'));
const browserName = process.env.TAVORIN_BROWSER || 'chromium';
const axeSource = readFileSync(need.resolve('axe-core/axe.min.js'), 'utf8');
let failures = 0;
const fail = (what) => { console.log(`FAIL ${browserName}: ${what}`); failures++; };
const files = mkdtempSync(join(tmpdir(), 'tavorin-page-'));
// The browsers' sandboxes refuse to start as root.
const asRoot = process.getuid() === 0;

// One page in a browser, in a colour scheme, behind a few calls that both
// drivers answer alike.
async function openPage(path, scheme) {
    const url = pathToFileURL(path).href;
    const allowed = u => u === url || u.startsWith('blob:') || u.startsWith('data:');
    let browser, page, tab;
    if (browserName === 'firefox') {
        const puppeteer = need('puppeteer-core');
        // Downloads go into a folder of the test's own, unasked.
        const downloads = join(files, `downloads-${savedCount++}`);
        mkdirSync(downloads);
        browser = await puppeteer.launch({
            browser: 'firefox', headless: true,
            executablePath: process.env.TAVORIN_FIREFOX || '/usr/bin/firefox-esr',
            extraPrefsFirefox: {
                // 0: dark, 1: light, whatever the system's own.
                'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1,
                'browser.download.dir': downloads, 'browser.download.folderList': 2, 'browser.download.useDownloadDir': true,
                'browser.download.always_ask_before_handling_new_types': false,
                'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
            },
            args: asRoot ? ['--no-sandbox'] : [],
        });
        page = await browser.newPage();
        page.on('request', request => { if (!allowed(request.url())) fail(`the page asked for ${request.url()}`); });
        tab = {
            // Firefox sends no change for a file picked again, as the same
            // case may be: the chooser is emptied first.
            setFile: async (selector, file) => {
                const input = await page.$(selector);
                await input.evaluate(element => { element.value = ''; });
                await input.uploadFile(saved(file));
            },
            choose: async (press, file) => {
                const chooser = page.waitForFileChooser({ timeout: 10000 });
                await press();
                await (await chooser).accept([saved(file)]);
            },
            waitFor: (fn, arg) => page.waitForFunction(fn, { timeout: 60000 }, arg),
            viewport: (width, height) => page.setViewport({ width, height }),
            download: async press => {
                await press();
                for (let i = 0; i < 100; i++) {
                    await new Promise(done => setTimeout(done, 100));
                    const names = readdirSync(downloads);
                    if (names.length === 1 && !names[0].endsWith('.part')) {
                        await new Promise(done => setTimeout(done, 200));
                        return { name: names[0], bytes: readFileSync(join(downloads, names[0])) };
                    }
                }
                return { name: `(nothing saved: ${readdirSync(downloads).join(', ')})`, bytes: Buffer.alloc(0) };
            },
        };
    } else {
        const { chromium } = need('playwright-core');
        browser = await chromium.launch({
            executablePath: process.env.TAVORIN_CHROMIUM || '/usr/bin/chromium',
            args: asRoot ? ['--no-sandbox'] : [],
        });
        const context = await browser.newContext({ acceptDownloads: true, colorScheme: scheme });
        // Every request the page makes: its own file and the blobs it makes
        // of the output are let through; anything else fails the test.
        await context.route('**/*', route => {
            if (allowed(route.request().url())) return route.continue();
            fail(`the page asked for ${route.request().url()}`);
            return route.abort();
        });
        context.on('request', request => { if (!allowed(request.url())) fail(`the page asked for ${request.url()}`); });
        page = await context.newPage();
        tab = {
            setFile: (selector, file) => page.setInputFiles(selector, { name: file.name, mimeType: 'application/octet-stream', buffer: file.buffer }),
            choose: async (press, file) => {
                const chooser = page.waitForEvent('filechooser');
                await press();
                await (await chooser).setFiles({ name: file.name, mimeType: 'application/octet-stream', buffer: file.buffer });
            },
            waitFor: (fn, arg) => page.waitForFunction(fn, arg, { timeout: 60000 }),
            viewport: (width, height) => page.setViewportSize({ width, height }),
            download: async press => {
                const download = page.waitForEvent('download');
                await press();
                const saved = await download;
                return { name: saved.suggestedFilename(), bytes: readFileSync(await saved.path()) };
            },
        };
    }
    page.on('pageerror', error => fail(`script error: ${error.message}`));
    // The page writes nothing to the console: no debugging lines of the shim.
    page.on('console', message => fail(`console ${message.type()}: ${message.text()}`));
    await page.goto(url);
    return Object.assign(tab, { page, close: () => browser.close() });
}

// A file to give the chooser, where the driver takes a path: a folder of
// its own for each, so that any name fits.
let savedCount = 0;
function saved(file) {
    const dir = join(files, String(savedCount++));
    mkdirSync(dir);
    writeFileSync(join(dir, file.name), file.buffer);
    return join(dir, file.name);
}

const read = (dir, name) => existsSync(join(dir, name)) ? readFileSync(join(dir, name)) : null;
const runs = tab => tab.page.evaluate(() => Number(document.body.dataset.runs || 0));

// What the page shows once a run is over.
function state(tab) {
    return tab.page.evaluate(async () => {
        const link = document.querySelector('a#result');
        const channel = name => Array.from(document.querySelectorAll(`#messages > .${name}`)).map(s => s.textContent).join('');
        let output = null;
        if (link.getAttribute('href')) {
            const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
            output = Array.from(bytes);
        }
        const status = document.getElementById('status');
        const check = document.getElementById('check');
        return {
            status: status.textContent, statusClass: status.className,
            meaning: document.getElementById('meaning').textContent,
            messages: document.getElementById('messages').textContent,
            stdout: channel('stdout'), console: channel('console'),
            download: link.getAttribute('download'), label: link.textContent, hidden: link.hidden, output,
            preview: document.getElementById('preview').textContent,
            previewShown: !document.getElementById('preview-part').hidden,
            previewTitle: document.getElementById('preview-title').textContent,
            chosen: Array.from(document.getElementById('file').files).map(f => f.name),
            check: check ? check.textContent : null,
            runs: Number(document.body.dataset.runs || 0),
        };
    });
}

// Picks a file (through the input, or through `pick`) and waits for the run.
async function run(tab, bytes, name = 'input.s19', pick) {
    const before = await runs(tab);
    const file = { name, buffer: bytes };
    if (pick) await pick(file); else await tab.setFile('input[type=file]', file);
    await tab.waitFor(n => Number(document.body.dataset.runs || 0) > n, before);
    return state(tab);
}

// Drops files on the element `target`: the drag events a browser sends,
// with the files' bytes.  `slow` holds the index of a file whose reading
// takes half a second.
async function drop(tab, target, list, slow = -1) {
    const before = await runs(tab);
    await tab.page.evaluate(async ({ target, list, slow }) => {
        const made = list.map(([name, bytes], i) => {
            const file = new File([new Uint8Array(bytes)], name);
            if (i === slow) {
                const read = file.arrayBuffer.bind(file);
                file.arrayBuffer = () => new Promise(done => setTimeout(() => done(read()), 500));
            }
            return file;
        });
        // Each file a drop of its own where a slow one is among them (the
        // slow one first), else all in one.
        const groups = slow >= 0 ? made.map(f => [f]) : [made];
        const where = document.querySelector(target);
        for (const group of groups) {
            const data = new DataTransfer();
            for (const file of group) data.items.add(file);
            for (const type of ['dragenter', 'dragover', 'drop']) {
                where.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
            }
        }
    }, { target, list: list.map(([name, bytes]) => [name, Array.from(bytes)]), slow });
    await tab.waitFor(n => Number(document.body.dataset.runs || 0) > n, before);
    // A run that should not count would come within the slow read's time.
    if (slow >= 0) await new Promise(done => setTimeout(done, 800));
    return state(tab);
}

function check(name, dir, got) {
    const status = Number((read(dir, 'status') || '0').toString().trim());
    const first = /^\d+/.exec(got.status);
    if (!first || Number(first[0]) !== status) fail(`${name}: #status "${got.status}", expected the status ${status}`);
    for (const channel of ['stdout', 'console']) {
        const want = (read(dir, channel) || Buffer.alloc(0)).toString('utf8');
        if (got[channel] !== want) fail(`${name}: ${channel} ${JSON.stringify(got[channel])}, expected ${JSON.stringify(want)}`);
    }
    const all = got.stdout + got.console;
    if (got.messages.length !== all.length) fail(`${name}: #messages holds more than the messages: ${JSON.stringify(got.messages)}`);
    if (got.download !== '~new.s19') fail(`${name}: a#result's download is ${JSON.stringify(got.download)}`);
    // A failure looks like one: its own style, the status in words.
    if (got.statusClass !== (status === 0 ? 'ok' : 'failed')) fail(`${name}: #status is styled "${got.statusClass}" after status ${status}`);
    if (!got.meaning.includes(`Exit status ${status}: `)) fail(`${name}: the status is not explained: ${JSON.stringify(got.meaning)}`);
    const expected = read(dir, 'expected.s19');
    if (expected && (status === 0 || expected.length > 0)) {
        if (!got.output) fail(`${name}: no ~new.s19 offered`);
        else if (!Buffer.from(got.output).equals(expected)) fail(`${name}: ~new.s19 differs (${got.output.length} bytes, expected ${expected.length})`);
        // The first lines shown, as the file has them, under a title that
        // says what they are.
        const head = expected.subarray(0, 4096).toString('utf8').split('\n').slice(0, 12).join('\n');
        if (got.output && got.preview !== head) fail(`${name}: the first lines shown are ${JSON.stringify(got.preview)}`);
        if (!got.previewShown || !/~new\.s19/.test(got.previewTitle)) fail(`${name}: the preview is not labelled: ${JSON.stringify(got.previewTitle)}`);
        // The title says whether the lines shown are all of the file.
        const lines = expected.toString('latin1').split('\n').filter((line, i, all) => i < all.length - 1 || line !== '').length;
        const whole = expected.length <= 4096 && lines <= 12;
        if (whole !== !/first lines/.test(got.previewTitle)) fail(`${name}: ${lines} lines shown under ${JSON.stringify(got.previewTitle)}`);
        if (got.output && status !== 0 && !/partial/i.test(got.label)) fail(`${name}: the output of a failed run is not labelled partial: ${got.label}`);
        if (got.output && status === 0 && /partial/i.test(got.label)) fail(`${name}: a whole conversion is labelled partial: ${got.label}`);
    } else if (expected || existsSync(join(dir, 'no-output'))) {
        // Nothing written (or no ~new.s19 at all): nothing to download.
        if (got.output || !got.hidden || got.previewShown) fail(`${name}: a ~new.s19 with nothing in it is offered`);
    }
}

// The accessibility check of the state shown: WCAG 2.1 A and AA.
async function accessible(tab, what) {
    const violations = await tab.page.evaluate(async source => {
        if (!window.axe) {
            const script = document.createElement('script');
            script.textContent = source;
            document.head.append(script);
        }
        const result = await window.axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
        return result.violations.map(v => `${v.id} (${v.nodes.map(n => n.target.join(' ')).join(', ')})`);
    }, axeSource);
    for (const violation of violations) fail(`${what}: accessibility: ${violation}`);
}

async function screenshots(tab, what) {
    for (const [width, height] of [[1280, 900], [390, 844]]) {
        await tab.viewport(width, height);
        await tab.page.screenshot({ path: join(outDir, `tavorin-page-${browserName}-${what}-${width}.png`), fullPage: true });
        const wide = await tab.page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
        if (wide) fail(`${what}: the page is wider than ${width} pixels`);
    }
}

const example = caseDirs[caseDirs.length - 1];
if (mode === 'cases') {
    const tab = await openPage(pagePath, 'light');
    let converted = 0;
    for (const dir of caseDirs) {
        check(basename(dir), dir, await run(tab, readFileSync(join(dir, 'input.s19'))));
        converted++;
    }
    const input = readFileSync(join(example, 'input.s19'));
    const expected = readFileSync(join(example, 'expected.s19'));
    const same = (got, what) => {
        if (!/^0: /.test(got.status) || !got.output || !Buffer.from(got.output).equals(expected)) {
            fail(`${what}: not converted as the command line converts it: ${got.status} ${JSON.stringify(got.messages)}`);
        }
    };
    // Any name converts, ~new.s19 too (a downloaded result, converted
    // again), and the page names the file as picked.
    for (const name of ['~new.s19', 'my boot (2) ä.s19', 'picked', '-']) {
        const got = await run(tab, input, name);
        same(got, `a file named ${name}`);
        if (!got.status.includes(name)) fail(`a file named ${name}: #status does not name it: ${got.status}`);
    }
    // A file of as many lines as the preview shows, already in order: all
    // of it is shown, and said to be.
    const lines = ['S00600004844521B', ...Array.from({ length: 10 }, (_, i) => `S1050${i}00AABB94`), 'S9030000FC'];
    const twelve = Buffer.from(lines.map(line => `${line}\r\n`).join(''));
    let got = await run(tab, twelve, 'twelve.s19');
    if (!got.output || !Buffer.from(got.output).equals(twelve)) fail(`a file of twelve lines in order converts otherwise: ${got.status}`);
    if (!/^All of/.test(got.previewTitle)) fail(`twelve lines, all shown, under ${JSON.stringify(got.previewTitle)}`);
    // A drop anywhere on the page, outside the box too; the chooser then
    // names the file dropped.
    got = await drop(tab, 'h1', [['dropped.s19', input]]);
    same(got, 'a file dropped on the heading');
    if (got.chosen.join() !== 'dropped.s19') fail(`after a drop the chooser names ${JSON.stringify(got.chosen)}`);
    // Several files dropped: the first converted, and the page says so.
    got = await drop(tab, '#drop', [['first.s19', input], ['second.s19', Buffer.from('junk')]]);
    same(got, 'the first of two files dropped');
    if (!/2 files/.test(got.meaning) || !/first\.s19/.test(got.meaning)) fail(`two files dropped, and the page does not say which it took: ${JSON.stringify(got.meaning)}`);
    // A slow read, then a quick one: the later pick's result stays.
    const before = await runs(tab);
    got = await drop(tab, 'main', [['slow.s19', Buffer.from('junk')], ['quick.s19', input]], 0);
    same(got, 'the later of two picks');
    if (!got.status.includes('quick.s19')) fail(`after a slow pick and a quick one the page shows ${got.status}`);
    if (got.runs !== before + 1) fail(`the slow pick's run was shown after the quick one's (${got.runs - before} runs shown)`);
    await tab.close();

    // Start, failure (with nothing written, and with a partial ~new.s19)
    // and success, in each scheme: accessible, and screenshots.
    const caseInput = name => readFileSync(join(caseDirs.find(d => basename(d) === name), 'input.s19'));
    const rejected = caseInput('lower-case-s'), partial = caseInput('no-termination-keeps-headers');
    for (const scheme of ['light', 'dark']) {
        const tab = await openPage(pagePath, scheme);
        const dark = await tab.page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches);
        if (dark !== (scheme === 'dark')) fail(`the ${scheme} scheme was not taken`);
        await accessible(tab, `${scheme}, the start`);
        await run(tab, rejected);
        await accessible(tab, `${scheme}, a failure`);
        await screenshots(tab, `failure-${scheme}`);
        await run(tab, partial);
        await accessible(tab, `${scheme}, a failure with a partial ~new.s19`);
        await screenshots(tab, `partial-${scheme}`);
        await run(tab, input);
        await accessible(tab, `${scheme}, a success`);
        await screenshots(tab, `success-${scheme}`);
        await tab.close();
    }
    console.log(`${converted} cases converted in the page in ${browserName}`);
} else if (mode === 'keyboard') {
    const tab = await openPage(pagePath, 'light');
    const dir = caseDirs[0];
    // Tab to the file input (the first thing to take the focus), open the
    // chooser with the space bar, then Tab to the download and press Enter.
    const tabTo = async (selector) => {
        for (let i = 0; i < 10; i++) {
            await tab.page.keyboard.press('Tab');
            if (await tab.page.evaluate(s => document.activeElement && document.activeElement.matches(s), selector)) return true;
        }
        fail(`Tab never reaches ${selector}`);
        return false;
    };
    await tabTo('input[type=file]');
    const got = await run(tab, readFileSync(join(dir, 'input.s19')), 'input.s19',
        file => tab.choose(() => tab.page.keyboard.press('Space'), file));
    check(basename(dir), dir, got);
    if (await tabTo('a#result')) {
        const saved = await tab.download(() => tab.page.keyboard.press('Enter'));
        // Chromium saves a name that starts with "~" with "_" in its place;
        // Firefox keeps it.
        const want = browserName === 'firefox' ? '~new.s19' : '_new.s19';
        if (saved.name !== want) fail(`the download is named ${saved.name}, not ${want}`);
        if (!saved.bytes.equals(readFileSync(join(dir, 'expected.s19')))) fail('the downloaded ~new.s19 differs');
    }
    await tab.close();
    console.log(`the page works with the keyboard alone in ${browserName}`);
} else if (mode === 'check') {
    const [dir, rejectedDir] = caseDirs;
    const input = readFileSync(join(dir, 'input.s19'));
    const lines = got => (got.check || '').split('\n').filter(Boolean);
    const plain = await openPage(pagePath.replace(/\.html$/, '-without-check.html'), 'light');
    const got = await run(plain, input);
    if (got.check !== null) fail(`a page made without tavorin-check has #check: ${JSON.stringify(got.check)}`);
    await plain.close();
    // The page as shipped: the build's own tavorin-check, its lines as it
    // prints them under node for the same bytes and name.
    const shipped = await openPage(pagePath, 'light');
    const real = await run(shipped, input, 'my file.s19');
    check(basename(dir), dir, real);
    const wantReal = readFileSync(process.env.TAVORIN_CHECK_EXPECTED, 'utf8').split('\n').filter(Boolean);
    if (lines(real).join('\n') !== wantReal.join('\n'))
        fail(`tavorin.html's #check holds ${JSON.stringify(real.check)}, not tavorin-check's ${JSON.stringify(wantReal.join('\n'))}`);
    await shipped.close();
    const tab = await openPage(pagePath.replace(/\.html$/, '-with-check.html'), 'light');
    let with_ = await run(tab, input, 'my file.s19');
    check(basename(dir), dir, with_);
    const want = ['my file.s19:1: warning: stand-in warning on the first line [stand-in-warning]',
                  'my file.s19:1: note: stand-in note [stand-in-note]', 'my file.s19: 0 errors, 1 warning'];
    if (lines(with_).join('\n') !== want.join('\n')) fail(`after a success #check holds ${JSON.stringify(with_.check)}`);
    await accessible(tab, 'the check after a success');
    with_ = await run(tab, readFileSync(join(rejectedDir, 'input.s19')), '~new.s19');
    check(basename(rejectedDir), rejectedDir, with_);
    const wantRejected = ['~new.s19:1: error: the first line is no S-record [stand-in-error]', '~new.s19: 1 error, 0 warnings'];
    if (lines(with_).join('\n') !== wantRejected.join('\n')) fail(`after a rejection #check holds ${JSON.stringify(with_.check)}`);
    await accessible(tab, 'the check after a rejection');
    await screenshots(tab, 'check');
    await tab.close();
    console.log(`the page shows tavorin-check's lines in ${browserName}`);
} else {
    fail(`unknown mode ${mode}`);
}
rmSync(files, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
