// tavorin.html's script: runs tavorin.wasm (inlined by web/make_page.mjs)
// on the file the user picks, in a folder of its own in memory, under the
// WASI shim, and shows what the command line would: the exit status, the
// messages, and ~new.s19.  Nothing is sent anywhere.
import { WASI, File, OpenFile, PreopenDirectory, Fd } from '@bjorn3/browser_wasi_shim';

// A file that grows by doubling, so that writing a large output costs its
// length, not its length squared (the shim's own file copies itself on each
// write past its end).  `opened` tells whether the program opened it.
class GrowingFile extends File {
    constructor() {
        super(new ArrayBuffer(0));
        this.opened = false;
    }
    get data() { return this.buf.subarray(0, this.length); }
    set data(bytes) { this.buf = bytes; this.length = bytes.byteLength; }
    path_open(oflags, rights, fdflags) {
        this.opened = true;
        const { ret, fd_obj } = super.path_open(oflags, rights, fdflags);
        return { ret, fd_obj: fd_obj && new OpenGrowingFile(this) };
    }
}
class OpenGrowingFile extends OpenFile {
    fd_write(bytes) {
        const file = this.file, at = Number(this.file_pos), end = at + bytes.byteLength;
        if (end > file.buf.byteLength) {
            const grown = new Uint8Array(Math.max(end, 2 * file.buf.byteLength, 65536));
            grown.set(file.buf.subarray(0, file.length));
            file.buf = grown;
        }
        file.buf.set(bytes, at);
        if (end > file.length) file.length = end;
        this.file_pos = BigInt(end);
        return { ret: 0, nwritten: bytes.byteLength };
    }
}

// Standard output or error: each write kept in order, with its channel.
class Channel extends Fd {
    constructor(name, writes) { super(); this.name = name; this.writes = writes; }
    fd_write(bytes) {
        this.writes.push({ channel: this.name, bytes: bytes.slice() });
        return { ret: 0, nwritten: bytes.byteLength };
    }
}

const program = new WebAssembly.Module(Uint8Array.from(atob(TAVORIN_WASM), c => c.charCodeAt(0)));
const $ = id => document.getElementById(id);
const utf8 = new TextDecoder('utf-8');
let resultUrl = null;
const previewLines = 12;

// Runs tavorin on the bytes of a file named `name`, as "tavorin NAME" in a
// folder that holds that file alone: the status, the writes to the standard
// streams, and ~new.s19 (null if the program did not open it).
function convert(name, bytes) {
    const output = new GrowingFile();
    const writes = [];
    const folder = new PreopenDirectory('/', new Map([[name, new File(bytes, { readonly: true })], ['~new.s19', output]]));
    const wasi = new WASI(['tavorin', name], [], [new Channel('stdin', []), new Channel('stdout', writes), new Channel('console', writes), folder]);
    const instance = new WebAssembly.Instance(program, { wasi_snapshot_preview1: wasi.wasiImport });
    const status = wasi.start(instance);
    return { status, writes, output: output.opened ? output.data : null };
}

function show(name, file) {
    $('status').textContent = `Converting ${name} …`;
    file.arrayBuffer().then(bytes => {
        const started = performance.now();
        let run;
        try {
            run = convert(name, new Uint8Array(bytes));
        } catch (error) {
            $('status').textContent = `1: the browser could not convert ${name} (${error && error.message || error}); the command line converts a file of any size`;
            $('messages').textContent = '';
            setResult(null, false);
            return;
        }
        const took = performance.now() - started;
        const messages = $('messages');
        messages.textContent = '';
        for (const write of run.writes) {
            const span = document.createElement('span');
            span.className = write.channel;
            span.textContent = utf8.decode(write.bytes);
            messages.append(span);
        }
        $('status').textContent = `${run.status}: ${run.status === 0 ? 'converted' : 'not converted'} ${name} in ${took.toFixed(1)} ms`;
        setResult(run.output, run.status !== 0);
        document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
    }, error => {
        $('status').textContent = `1: the browser could not read ${name} (${error && error.message || error})`;
        setResult(null, false);
    });
}

function setResult(bytes, partial) {
    const link = $('result');
    if (resultUrl) URL.revokeObjectURL(resultUrl);
    resultUrl = null;
    if (!bytes) {
        link.removeAttribute('href');
        link.hidden = true;
        $('preview').textContent = '';
        $('result-note').textContent = 'No ~new.s19 was written.';
        return;
    }
    resultUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.href = resultUrl;
    link.hidden = false;
    link.textContent = partial ? 'Download ~new.s19 (partial)' : 'Download ~new.s19';
    $('result-note').textContent = partial
        ? `What was written before the program stopped: ${bytes.byteLength} bytes, not a whole conversion.`
        : `${bytes.byteLength} bytes.`;
    const head = utf8.decode(bytes.subarray(0, 4096)).split('\n').slice(0, previewLines).join('\n');
    $('preview').textContent = head;
}

$('file').addEventListener('change', event => {
    const file = event.target.files[0];
    if (file) show(file.name, file);
});
const drop = $('drop');
for (const type of ['dragenter', 'dragover']) {
    drop.addEventListener(type, event => { event.preventDefault(); drop.classList.add('over'); });
}
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', event => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) show(file.name, file);
});
$('status').textContent = 'Pick a file.';
