// Runs tavorin.wasm under node's WASI as a program is run from a shell: the
// root preopened as "/", the current folder named in PWD (where the program
// starts, src/os_wasi.cpp), the arguments and the standard streams passed
// through, and the program's exit status as node's own.
//   node wasi_run.mjs TAVORIN.WASM ARGUMENT...
import { readFileSync } from 'node:fs';
import { WASI } from 'node:wasi';
import { basename } from 'node:path';

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
    version: 'preview1',
    args: [basename(program, '.wasm'), ...args],
    env: { PWD: process.cwd() },
    preopens: { '/': '/' },
    returnOnExit: true,
});
const module = await WebAssembly.compile(readFileSync(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
