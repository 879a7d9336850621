// Runs tavorin.wasm under node's WASI as a program is run from a shell: the
// current folder preopened as ".", the root as "/", the arguments, the
// environment and the standard streams passed through, and the program's
// exit status as node's own.
//   node wasi_run.mjs TAVORIN.WASM ARGUMENT...
import { readFileSync } from 'node:fs';
import { WASI } from 'node:wasi';
import { basename } from 'node:path';

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
    version: 'preview1',
    args: [basename(program, '.wasm'), ...args],
    env: {},
    preopens: { '.': '.' },
    returnOnExit: true,
});
const module = await WebAssembly.compile(readFileSync(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
