// Makes tavorin.html: web/page.html with tavorin.wasm (base64) and web/page.js
// bundled with the WASI shim inlined, one file that needs nothing else.
//   node make_page.mjs NODE_MODULES TAVORIN.WASM VERSION OUTPUT [CHECK.WASM]
// NODE_MODULES holds the shim and esbuild (tests/tools.sh: web_packages).
// With CHECK.WASM (tavorin-check's module) the page also runs it on each
// file and shows its lines in #check; without it the page has no #check.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modules, wasmPath, version, output, checkPath] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const esbuild = createRequire(join(modules, 'x.js'))('esbuild');
const shim = JSON.parse(readFileSync(join(modules, '@bjorn3/browser_wasi_shim/package.json'), 'utf8'));

const bundled = esbuild.buildSync({
    entryPoints: [join(here, 'page.js')],
    bundle: true,
    format: 'iife',
    minify: true,
    legalComments: 'inline',
    target: 'es2020',
    nodePaths: [modules],
    write: false,
    logLevel: 'error',
}).outputFiles[0].text;
const script = `/* @bjorn3/browser_wasi_shim ${shim.version}, ${shim.license}: ${shim.repository.url.replace(/^git\+/, '')} */\n` +
    bundled.replace(/<\/script/gi, '<\\/script');
const wasm = readFileSync(wasmPath).toString('base64');
const check = checkPath ? readFileSync(checkPath).toString('base64') : '';
const fill = { VERSION: version, SHIM: `@bjorn3/browser_wasi_shim ${shim.version}`, SHIM_LICENSE: shim.license, WASM: wasm,
               CHECK_WASM: check, SCRIPT: script };
let html = readFileSync(join(here, 'page.html'), 'utf8');
// The check's part of the page stands only where its module is inlined.
html = checkPath ? html.replace(/<!--\/?check-->\n/g, '') : html.replace(/<!--check-->\n[^]*?<!--\/check-->\n/, '');
const page = html.replace(/@([A-Z_]+)@/g, (all, key) => key in fill ? fill[key] : all);
writeFileSync(output, page);
