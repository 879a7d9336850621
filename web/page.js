// tavorin.html's script: runs tavorin.wasm (inlined by web/make_page.mjs)
// on the file the user picks or drops, under the WASI shim, and shows what
// the command line would: the exit status, the messages, and ~new.s19; and,
// where the page was made with it, what tavorin-check says of the same
// bytes.  Nothing is sent anywhere.
import { WASI, File, OpenFile, PreopenDirectory, Directory, Fd } from '@bjorn3/browser_wasi_shim';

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

const decode = text => Uint8Array.from(atob(text), c => c.charCodeAt(0));
const program = new WebAssembly.Module(decode(TAVORIN_WASM));
const checker = CHECK_WASM ? new WebAssembly.Module(decode(CHECK_WASM)) : null;
const $ = id => document.getElementById(id);
const utf8 = new TextDecoder('utf-8');
let resultUrl = null;
const previewLines = 12;
// The folder the picked file is put in, beside the working folder: any name
// the file has, ~new.s19 included, is converted as the command line
// converts a file from another folder.
const inputFolder = 'picked';

// What each exit status means, in words.
const meanings = {
    0: '0: ~new.s19 was written completely.',
    1: '1: a file could not be opened, read or written, so ~new.s19 is not a whole conversion.',
    2: '2: the file was rejected: it is not an S-record file that tavorin accepts (a line that is no S-record, '
        + 'or more than 5000 records), so it was not converted.',
};

// Runs a module as "COMMAND picked/NAME" in the working folder "/", which
// holds the folder of the picked file (read-only) and the entries of
// `extra`: the status, and what the program wrote to the standard streams,
// each channel's run of writes as one text, with the path given written back
// as the name picked.
function run(module, command, name, bytes, extra) {
    const writes = [];
    const path = `${inputFolder}/${name}`;
    const contents = new Map([[inputFolder, new Directory(new Map([[name, new File(bytes, { readonly: true })]]))]]);
    for (const [file, entry] of extra) contents.set(file, entry);
    const folder = new PreopenDirectory('/', contents);
    const wasi = new WASI([command, path], [], [new Channel('stdin', []), new Channel('stdout', writes), new Channel('console', writes), folder],
        { debug: false });
    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi.wasiImport });
    const status = wasi.start(instance);
    // Consecutive writes to one channel as one text, decoded whole, so that
    // neither a character nor the path is cut where the program cut its
    // writes.
    const runs = [];
    for (const write of writes) {
        const last = runs[runs.length - 1];
        if (last && last.channel === write.channel) last.parts.push(write.bytes); else runs.push({ channel: write.channel, parts: [write.bytes] });
    }
    const texts = runs.map(({ channel, parts }) => {
        const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.byteLength, 0));
        parts.reduce((at, part) => { whole.set(part, at); return at + part.byteLength; }, 0);
        return { channel, text: utf8.decode(whole).split(path).join(name) };
    });
    return { status, texts };
}

// tavorin on a file: ~new.s19 is null when the program did not open it.
function convert(name, bytes) {
    const output = new GrowingFile();
    const result = run(program, 'tavorin', name, bytes, [['~new.s19', output]]);
    return { ...result, output: output.opened ? output.data : null };
}

// The latest pick wins: a read that ends after a later pick shows nothing.
let latest = 0;

function show(name, file, note) {
    const pick = ++latest;
    setStatus(null, `Converting ${name} …`);
    $('meaning').textContent = note || '';
    file.arrayBuffer().then(buffer => {
        if (pick !== latest) return;
        const bytes = new Uint8Array(buffer);
        const started = performance.now();
        let conversion;
        try {
            conversion = convert(name, bytes);
        } catch (error) {
            setStatus(false, `1: the browser could not convert ${name} (${error && error.message || error}); the command line converts a file of any size`);
            $('messages').textContent = '';
            setResult(null, false);
            finished();
            return;
        }
        const took = performance.now() - started;
        const messages = $('messages');
        messages.textContent = '';
        for (const part of conversion.texts) {
            const span = document.createElement('span');
            span.className = part.channel;
            span.textContent = part.text;
            messages.append(span);
        }
        const status = conversion.status;
        setStatus(status === 0, status === 0
            ? `${status}: converted ${name} in ${took.toFixed(1)} ms`
            : `${status}: ${name} was not converted`);
        $('meaning').textContent = [note, `Exit status ${meanings[status] || `${status}: the program ended abnormally.`}`]
            .filter(Boolean).join(' ');
        setResult(conversion.output, status !== 0);
        showCheck(name, bytes);
        finished();
    }, error => {
        if (pick !== latest) return;
        setStatus(false, `1: the browser could not read ${name} (${error && error.message || error})`);
        $('messages').textContent = '';
        setResult(null, false);
        finished();
    });
}

function finished() {
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
}

function setStatus(ok, text) {
    const status = $('status');
    status.className = ok === null ? '' : ok ? 'ok' : 'failed';
    status.textContent = text;
}

// tavorin-check's lines for the same bytes, one a line, under tavorin's.
function showCheck(name, bytes) {
    const check = $('check');
    if (!check) return;
    check.textContent = '';
    let lines;
    try {
        const result = run(checker, 'tavorin-check', name, bytes, []);
        lines = result.texts.map(part => part.text).join('').split('\n').filter(line => line !== '');
    } catch (error) {
        lines = [`tavorin-check could not run in this browser (${error && error.message || error})`];
    }
    for (const line of lines) {
        const item = document.createElement('span');
        item.className = / error: /.test(line) ? 'error' : / warning: /.test(line) ? 'warning' : 'note';
        item.textContent = line + '\n';
        check.append(item);
    }
}

// The result: the download, a partial one only where the program wrote
// something into ~new.s19 before it stopped.
function setResult(bytes, partial) {
    const link = $('result');
    if (resultUrl) URL.revokeObjectURL(resultUrl);
    resultUrl = null;
    const part = $('preview-part');
    if (!bytes || (partial && bytes.byteLength === 0)) {
        link.removeAttribute('href');
        link.hidden = true;
        part.hidden = true;
        $('preview').textContent = '';
        $('result-note').textContent = bytes ? 'Nothing was written into ~new.s19.' : 'No ~new.s19 was written.';
        return;
    }
    resultUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.href = resultUrl;
    link.hidden = false;
    link.className = partial ? 'partial' : '';
    link.textContent = partial ? 'Download what was written (partial ~new.s19)' : 'Download ~new.s19';
    $('result-note').textContent = partial
        ? `${bytes.byteLength} bytes written before the program stopped: not a conversion.`
        : `${bytes.byteLength} bytes.`;
    const text = utf8.decode(bytes.subarray(0, 4096));
    const lines = text.split('\n');
    const head = lines.slice(0, previewLines).join('\n');
    // All of it where it is short: the last line's end leaves an empty part.
    const count = lines[lines.length - 1] === '' ? lines.length - 1 : lines.length;
    const whole = bytes.byteLength <= 4096 && count <= previewLines;
    $('preview-title').textContent = whole
        ? `${partial ? 'What was written into' : 'All of'} ~new.s19`
        : `The first lines of ${partial ? 'what was written into ' : ''}~new.s19 (the rest is in the download)`;
    $('preview').textContent = head;
    part.hidden = false;
}

// A pick through the chooser, or a drop: one file is converted at a time,
// and the chooser names the file converted.
function take(files, how) {
    if (!files || files.length === 0) return;
    const file = files[0];
    const input = $('file');
    if (how === 'drop') {
        try {
            const one = new DataTransfer();
            one.items.add(file);
            input.files = one.files;
        } catch (error) { /* a browser that cannot set the chooser's file still converts it */ }
    }
    const note = files.length > 1
        ? `${files.length} files were ${how === 'drop' ? 'dropped' : 'picked'}: this page converts one at a time, and took the first, ${file.name}.`
        : '';
    show(file.name, file, note);
}

$('file').addEventListener('change', event => take(event.target.files, 'pick'));
// Drops anywhere on the page; a drop is never the browser's own (which
// would open the file in place of the page).
const hasFiles = event => event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
for (const type of ['dragenter', 'dragover']) {
    document.addEventListener(type, event => {
        event.preventDefault();
        if (hasFiles(event)) document.body.classList.add('over');
    });
}
document.addEventListener('dragleave', event => {
    if (!event.relatedTarget) document.body.classList.remove('over');
});
document.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('over');
    take(event.dataTransfer && event.dataTransfer.files, 'drop');
});
setStatus(null, 'Pick a file.');
