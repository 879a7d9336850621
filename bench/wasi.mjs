// bench/wasi.sh's measurements in node and in the page:
//   node --no-warnings wasi.mjs MODULES NATIVE WASM PAGE ROUNDS NAME...
// Each NAME.s19 in the current folder is converted ROUNDS times in a started
// node and in the page, interleaved; then headers-200mb.s19 once in the page
// and once natively.
import { readFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { WASI } from 'node:wasi';

const [modules, native, wasmPath, pagePath, roundsText, ...names] = process.argv.slice(2);
const rounds = Number(roundsText);
const { chromium } = createRequire(join(modules, 'x.js'))('playwright-core');
const module = await WebAssembly.compile(readFileSync(wasmPath));
const median = list => { const s = [...list].sort((a, b) => a - b); return s[s.length >> 1]; };
const timed = fn => { const t = process.hrtime.bigint(); fn(); return Number(process.hrtime.bigint() - t) / 1e6; };

const browser = await chromium.launch({ executablePath: process.env.TAVORIN_CHROMIUM || '/usr/bin/chromium',
                                        args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
const page = await browser.newPage();
await page.goto(pathToFileURL(pagePath).href);
// Picks the file (its bytes, or a path for one too large to pass so) and
// waits for the run: the status line and the time the page shows.
async function inPage(bytes) {
    const before = await page.evaluate(() => Number(document.body.dataset.runs || 0));
    await page.setInputFiles('input[type=file]', typeof bytes === 'string' ? bytes
        : { name: 'input.s19', mimeType: 'application/octet-stream', buffer: bytes });
    await page.waitForFunction(n => Number(document.body.dataset.runs || 0) > n, before, { timeout: 600000, polling: 'raf' });
    const shown = await page.evaluate(() => document.getElementById('status').textContent);
    const ms = Number(/ in ([0-9.]+) ms/.exec(shown)?.[1]);
    return { shown, ms };
}

// A line an input: its name, the medians of the run in a started node and
// of the run in the page, in ms.
for (const name of names) {
    const file = `${name}.s19`, bytes = readFileSync(file);
    const run = [], shown = [];
    for (let r = 0; r < rounds; r++) {
        run.push(timed(() => {
            const wasi = new WASI({ version: 'preview1', args: ['tavorin', file], env: { PWD: process.cwd() },
                                    preopens: { '/': '/' }, returnOnExit: true });
            wasi.start(new WebAssembly.Instance(module, wasi.getImportObject()));
        }));
        shown.push((await inPage(bytes)).ms);
    }
    console.log(`${name} ${median(run).toFixed(2)} ${median(shown).toFixed(2)}`);
}
const big = readFileSync('headers-200mb.s19');
const bigPath = `${process.cwd()}/headers-200mb.s19`;
const nativeBig = timed(() => spawnSync(native, ['headers-200mb.s19']));
const pageBig = await inPage(bigPath);
console.log(`headers-200mb.s19 (${big.length} bytes): native ${nativeBig.toFixed(0)} ms; page: "${pageBig.shown}"`);
await browser.close();
