// tavorin.html in headless Chromium, opened from disk:
//   node page.mjs cases MODULES PAGE OUT_DIR CASE_DIR...
//     converts each case's input.s19 through the file input and checks the
//     status (the first number of #status), the messages (#messages, each
//     write with its channel), the bytes of a#result and the first lines
//     shown against the case's status, stdout, console and expected.s19 (or
//     no-output); saves
//     screenshots of the page at desktop and phone widths in OUT_DIR;
//   node page.mjs keyboard MODULES PAGE OUT_DIR CASE_DIR
//     picks the case's file and downloads ~new.s19 with the keyboard alone.
// Either fails on any request beyond the page's own file and on any script
// error.  MODULES holds playwright-core (tests/tools.sh: web_prefix);
// TAVORIN_CHROMIUM names the browser (default /usr/bin/chromium).
import { readFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, basename } from 'node:path';
import { pathToFileURL } from 'node:url';

const [mode, modules, pagePath, outDir, ...caseDirs] = process.argv.slice(2);
const { chromium } = createRequire(join(modules, 'x.js'))('playwright-core');
const pageUrl = pathToFileURL(pagePath).href;
let failures = 0;
const fail = (what) => { console.log(`FAIL ${what}`); failures++; };

const browser = await chromium.launch({
    executablePath: process.env.TAVORIN_CHROMIUM || '/usr/bin/chromium',
    // Chromium's sandbox refuses to start as root.
    args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const context = await browser.newContext({ acceptDownloads: true });
// Every request the page makes: its own file is let through, the blobs it
// makes of the output too; anything else is refused and fails the test.
await context.route('**/*', route => {
    const url = route.request().url();
    if (url === pageUrl || url.startsWith('blob:')) return route.continue();
    fail(`the page asked for ${url}`);
    return route.abort();
});
context.on('request', request => {
    const url = request.url();
    if (url !== pageUrl && !url.startsWith('blob:') && !url.startsWith('data:')) fail(`the page asked for ${url}`);
});
const page = await context.newPage();
page.on('pageerror', error => fail(`script error: ${error.message}`));
page.on('console', message => { if (message.type() === 'error') fail(`console error: ${message.text()}`); });
await page.goto(pageUrl);

const read = (dir, name) => existsSync(join(dir, name)) ? readFileSync(join(dir, name)) : null;
const runs = () => page.evaluate(() => Number(document.body.dataset.runs || 0));

// Picks a file through the input (or through `pick`) and waits for the run.
async function run(bytes, pick) {
    const before = await runs();
    const file = { name: 'input.s19', mimeType: 'application/octet-stream', buffer: bytes };
    if (pick) await pick(file); else await page.setInputFiles('input[type=file]', file);
    await page.waitForFunction(n => Number(document.body.dataset.runs || 0) > n, before, { timeout: 60000 });
    return page.evaluate(async () => {
        const link = document.querySelector('a#result');
        const channel = name => Array.from(document.querySelectorAll(`#messages > .${name}`)).map(s => s.textContent).join('');
        let output = null;
        if (link.getAttribute('href')) {
            const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
            output = Array.from(bytes);
        }
        return {
            status: document.getElementById('status').textContent,
            messages: document.getElementById('messages').textContent,
            stdout: channel('stdout'), console: channel('console'),
            download: link.getAttribute('download'), label: link.textContent, hidden: link.hidden, output,
            preview: document.getElementById('preview').textContent,
        };
    });
}

function check(name, dir, got) {
    const status = Number((read(dir, 'status') || '0').toString().trim());
    const first = /\d+/.exec(got.status);
    if (!first || Number(first[0]) !== status) fail(`${name}: #status "${got.status}", expected the status ${status}`);
    for (const channel of ['stdout', 'console']) {
        const want = (read(dir, channel) || Buffer.alloc(0)).toString('utf8');
        if (got[channel] !== want) fail(`${name}: ${channel} ${JSON.stringify(got[channel])}, expected ${JSON.stringify(want)}`);
    }
    const all = got.stdout + got.console;
    if (got.messages.length !== all.length) fail(`${name}: #messages holds more than the messages: ${JSON.stringify(got.messages)}`);
    if (got.download !== '~new.s19') fail(`${name}: a#result's download is ${JSON.stringify(got.download)}`);
    const expected = read(dir, 'expected.s19');
    if (expected) {
        if (!got.output) fail(`${name}: no ~new.s19 offered`);
        else if (!Buffer.from(got.output).equals(expected)) fail(`${name}: ~new.s19 differs (${got.output.length} bytes, expected ${expected.length})`);
        // The first lines shown, as the file has them.
        const head = expected.subarray(0, 4096).toString('utf8').split('\n').slice(0, 12).join('\n');
        if (got.output && got.preview !== head) fail(`${name}: the first lines shown are ${JSON.stringify(got.preview)}`);
        if (got.output && status !== 0 && !/partial/i.test(got.label)) fail(`${name}: the output of a failed run is not labelled partial: ${got.label}`);
    } else if (existsSync(join(dir, 'no-output')) && (got.output || !got.hidden)) {
        fail(`${name}: ~new.s19 offered, but the program wrote none`);
    }
}

if (mode === 'cases') {
    let converted = 0;
    for (const dir of caseDirs) {
        const got = await run(readFileSync(join(dir, 'input.s19')));
        check(basename(dir), dir, got);
        converted++;
    }
    // The last case shown, at a desktop's width and a phone's.
    await page.setViewportSize({ width: 1200, height: 900 });
    await page.screenshot({ path: join(outDir, 'tavorin-page.png'), fullPage: true });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: join(outDir, 'tavorin-page-phone.png'), fullPage: true });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    if (wide) fail('the page is wider than a phone\'s screen');
    console.log(`${converted} cases converted in the page`);
} else if (mode === 'keyboard') {
    const dir = caseDirs[0];
    // Tab to the file input (the first thing to take the focus), open the
    // chooser with the space bar, then Tab to the download and press Enter.
    const tabTo = async (selector) => {
        for (let i = 0; i < 10; i++) {
            await page.keyboard.press('Tab');
            if (await page.evaluate(s => document.activeElement && document.activeElement.matches(s), selector)) return true;
        }
        fail(`Tab never reaches ${selector}`);
        return false;
    };
    await tabTo('input[type=file]');
    const got = await run(readFileSync(join(dir, 'input.s19')), async file => {
        const chooser = page.waitForEvent('filechooser');
        await page.keyboard.press('Space');
        await (await chooser).setFiles(file);
    });
    check(basename(dir), dir, got);
    if (await tabTo('a#result')) {
        const download = page.waitForEvent('download');
        await page.keyboard.press('Enter');
        const saved = await (await download);
        // Chromium saves a name that starts with "~" with "_" in its place.
        if (!['~new.s19', '_new.s19'].includes(saved.suggestedFilename())) fail(`the download is named ${saved.suggestedFilename()}`);
        const bytes = readFileSync(await saved.path());
        if (!bytes.equals(readFileSync(join(dir, 'expected.s19')))) fail('the downloaded ~new.s19 differs');
    }
    console.log('the page works with the keyboard alone');
} else {
    fail(`unknown mode ${mode}`);
}
await browser.close();
process.exit(failures ? 1 : 0);
