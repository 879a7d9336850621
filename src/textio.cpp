// Text-mode file streams and message channels over the operating system's
// file calls, mapping the input where the system maps files.  Both streams are
// single static objects: the converter opens one input and one output per run,
// and uses no dynamic memory.
#include "textio.h"

#include <stdint.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOGDI   // its TextOut macro would rename our TextOut
#include <windows.h>
typedef HANDLE OsFile;
#define OS_NO_FILE INVALID_HANDLE_VALUE
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
// The input is mapped, unless the build asks for positioned reads (which
// Windows always uses), so that tests can run both ways here.
#ifndef TAVORIN_READ_INPUT
#define TAVORIN_MAP_INPUT 1
#endif
typedef int OsFile;
#define OS_NO_FILE (-1)
#endif

// ---- operating system calls -------------------------------------------------

#ifdef _WIN32

struct OsIdentity { DWORD volume, high, low; };

static int OsIdentify(OsFile f, OsIdentity *id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(f, &info)) return 1;
    id->volume = info.dwVolumeSerialNumber;
    id->high = info.nFileIndexHigh;
    id->low = info.nFileIndexLow;
    return 0;
}

static int OsSame(const OsIdentity *a, const OsIdentity *b)
{
    return a->volume == b->volume && a->high == b->high && a->low == b->low;
}

static const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a disk file for reading and tells its identity and size.
static OsFile OsOpenRegular(const char *name, OsIdentity *id, TextPos *size)
{
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; pipes,
    // consoles and devices open but are not disk files.
    OsFile f = CreateFileA(name, GENERIC_READ, kShareAll, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == OS_NO_FILE) return f;
    LARGE_INTEGER bytes;
    if (GetFileType(f) != FILE_TYPE_DISK || OsIdentify(f, id) || !GetFileSizeEx(f, &bytes)) {
        CloseHandle(f);
        return OS_NO_FILE;
    }
    *size = bytes.QuadPart;
    return f;
}

// Reads up to n bytes at offset pos; returns the count (0 at the end) or -1.
static long OsReadAt(OsFile f, unsigned char *buf, long n, TextPos pos)
{
    OVERLAPPED at;
    memset(&at, 0, sizeof at);
    at.Offset = (DWORD)((unsigned long long)pos & 0xFFFFFFFFu);
    at.OffsetHigh = (DWORD)((unsigned long long)pos >> 32);
    DWORD got = 0;
    if (!ReadFile(f, buf, (DWORD)n, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return (long)got;
}

// Opens a file for writing, refusing the file `keep` names.
static OsFile OsOpenOutput(const char *name, const OsIdentity *keep)
{
    OsFile f = CreateFileA(name, GENERIC_WRITE, kShareAll, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == OS_NO_FILE) return f;
    OsIdentity mine;
    if (keep && (OsIdentify(f, &mine) || OsSame(&mine, keep))) {
        CloseHandle(f);
        return OS_NO_FILE;
    }
    if (GetFileType(f) == FILE_TYPE_DISK && !SetEndOfFile(f)) {
        CloseHandle(f);
        return OS_NO_FILE;
    }
    return f;
}

static long OsWrite(OsFile f, const char *buf, long n)
{
    DWORD put = 0;
    if (!WriteFile(f, buf, (DWORD)n, &put, NULL)) return -1;
    return (long)put;
}

static int OsClose(OsFile f) { return CloseHandle(f) ? 0 : 1; }

static OsFile OsStdout(void) { return GetStdHandle(STD_OUTPUT_HANDLE); }
static OsFile OsStderr(void) { return GetStdHandle(STD_ERROR_HANDLE); }

#else

struct OsIdentity { dev_t device; ino_t inode; };

// Opens a regular file for reading and tells its identity and size.
static OsFile OsOpenRegular(const char *name, OsIdentity *id, TextPos *size)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; no other
    // status flag is set, so clearing them all clears just that one.
    OsFile f = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return OS_NO_FILE;
    struct stat st;
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(f, F_SETFL, 0) != 0) {
        close(f);
        return OS_NO_FILE;
    }
    id->device = st.st_dev;
    id->inode = st.st_ino;
    *size = st.st_size;
    return f;
}

static long OsReadAt(OsFile f, unsigned char *buf, long n, TextPos pos)
{
    for (;;) {
        ssize_t got = pread(f, buf, (size_t)n, (off_t)pos);
        if (got >= 0) return (long)got;
        if (errno != EINTR) return -1;
    }
}

// Opens a file for writing, refusing the file `keep` names.
static OsFile OsOpenOutput(const char *name, const OsIdentity *keep)
{
    // Opened without truncation, so that the file is compared with the input
    // before it is emptied; O_NONBLOCK keeps a FIFO from blocking the open.
    // An empty file is not truncated: truncating makes some file systems
    // (ext4) flush the new content to disk when the file is closed.
    OsFile f = open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (f < 0) return OS_NO_FILE;
    struct stat mine;
    if (fstat(f, &mine) != 0 ||
        (keep && mine.st_dev == keep->device && mine.st_ino == keep->inode) ||
        (S_ISREG(mine.st_mode) && mine.st_size > 0 && ftruncate(f, 0) != 0) ||
        fcntl(f, F_SETFL, 0) != 0) {
        close(f);
        return OS_NO_FILE;
    }
    return f;
}

static long OsWrite(OsFile f, const char *buf, long n)
{
    for (;;) {
        ssize_t put = write(f, buf, (size_t)n);
        if (put >= 0) return (long)put;
        if (errno != EINTR) return -1;
    }
}

static int OsClose(OsFile f) { return close(f) == 0 ? 0 : 1; }

static OsFile OsStdout(void) { return 1; }
static OsFile OsStderr(void) { return 2; }

#endif

// Writes all n bytes; returns 0 on success.
static int OsWriteAll(OsFile f, const char *buf, long n)
{
    while (n > 0) {
        long put = OsWrite(f, buf, n);
        if (put <= 0) return 1;
        buf += put;
        n -= put;
    }
    return 0;
}

// ---- input ------------------------------------------------------------------

// A window over the file: a mapping of part of it where the system maps
// files (no copy, and no fresh memory to fault in), a buffer filled by
// positioned reads elsewhere.  The scan moves through the file a chunk at a
// time; from the position the program will come back to (TextKeepFrom) on,
// the window spans as much as it may, so that the output pass finds the lines
// it revisits in memory and a file that fits is read once.
static const long kWindow = 1L << 20, kChunk = 1L << 16;

struct TextIn {
    OsFile file;
    OsIdentity identity;
    TextPos opened_size;        // the file's size when it was opened
    const unsigned char *win;   // the window's first byte
    TextPos base;               // file offset of win[0]
    long len;                   // bytes valid in win
    long at;                    // index of the next byte; may equal len
    int eof, err;
    TextPos keep_from;          // -1: nothing needs keeping
#ifdef TAVORIN_MAP_INPUT
    int mapped;                 // the window is a mapping, not the buffer
    void *map;
    size_t map_len;
#endif
    unsigned char buffer[kWindow];
};

static TextIn the_input;

// Fills the buffer from `start` on with up to `want` bytes.
static void ReadWindow(TextIn *in, TextPos start, long want)
{
    long got = 0;
    while (got < want) {
        long n = OsReadAt(in->file, in->buffer + got, want - got, start + got);
        if (n < 0) {
            in->err = 1;
            break;
        }
        if (n == 0) break;
        got += n;
    }
    in->win = in->buffer;
    in->base = start;
    in->len = got;
}

#ifdef TAVORIN_MAP_INPUT

// A mapped file that shrinks under us raises SIGBUS on the pages it lost.
// The handler puts a page of zeros in place of the lost one and notes the
// loss; TextGetLine, which reads the window, reports it as a read error.
static volatile sig_atomic_t pages_lost;

static void OnBusError(int sig, siginfo_t *info, void *)
{
    TextIn *in = &the_input;
    char *at = (char *)info->si_addr;
    char *map = (char *)in->map;
    if (map && at >= map && at < map + in->map_len) {
        long page = sysconf(_SC_PAGESIZE);
        char *lost = map + (at - map) / page * page;
        if (mmap(lost, (size_t)page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            pages_lost = 1;
            return;
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

static void Unmap(TextIn *in)
{
    if (in->map) munmap(in->map, in->map_len);
    in->map = 0;
    in->map_len = 0;
}

// Files whose size says nothing of their content (those of /proc, say) are
// read, not mapped.
static int PrepareWindow(TextIn *in)
{
    in->map = 0;
    in->map_len = 0;
    pages_lost = 0;
    in->mapped = in->opened_size > 0;
    if (!in->mapped) return 0;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, 0) != 0;
}

// Makes the window hold the file from `start` on, `want` bytes if the file has them.
static void LoadWindow(TextIn *in, TextPos start, long want)
{
    if (!in->mapped) {
        ReadWindow(in, start, want);
        return;
    }
    static long page = 0;
    if (!page) page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    Unmap(in);
    in->win = 0;
    in->base = start;
    in->len = 0;
    if (start >= in->opened_size) return;
    TextPos aligned = start - start % page;
    TextPos end = start + want < in->opened_size ? start + want : in->opened_size;
    void *map = mmap(0, (size_t)(end - aligned), PROT_READ, MAP_PRIVATE, in->file, (off_t)aligned);
    if (map == MAP_FAILED) {
        in->err = 1;
        return;
    }
    in->map = map;
    in->map_len = (size_t)(end - aligned);
    in->win = (const unsigned char *)map + (start - aligned);
    in->len = (long)(end - start);
}

#else

static int PrepareWindow(TextIn *) { return 0; }
static void Unmap(TextIn *) {}
static void LoadWindow(TextIn *in, TextPos start, long want) { ReadWindow(in, start, want); }

#endif

TextIn *TextOpenIn(const char *name)
{
    TextIn *in = &the_input;
    OsFile f = OsOpenRegular(name, &in->identity, &in->opened_size);
    if (f == OS_NO_FILE) return 0;
    in->file = f;
    in->base = 0;
    in->len = in->at = 0;
    in->eof = in->err = 0;
    in->keep_from = -1;
    if (PrepareWindow(in)) {
        OsClose(f);
        return 0;
    }
    return in;
}

void TextCloseIn(TextIn *in)
{
    Unmap(in);
    OsClose(in->file);
    in->file = OS_NO_FILE;
}

// Loads the window so that it holds the byte at the current position.
// Returns 0 at the end of the file or on a read error.
static int Refill(TextIn *in)
{
    TextPos pos = in->base + in->at;
    if (in->keep_from >= 0 && in->keep_from <= pos && pos - in->keep_from < kWindow)
        LoadWindow(in, in->keep_from, kWindow);
    else
        LoadWindow(in, pos, kChunk);
    in->at = (long)(pos - in->base);
    if (in->at < in->len) return 1;
    // Nothing there: keep the position, with an empty window.
    in->base = pos;
    in->len = in->at = 0;
    return 0;
}

// The next byte that belongs to the input, or -1 at its end (the end of the
// file, a Ctrl-Z, or a read error).  Does not consume it.
static int Peek(TextIn *in)
{
    if (in->at == in->len && !Refill(in)) return -1;
    int c = in->win[in->at];
    return c == 26 ? -1 : c;
}

#ifndef __SSE2__
static int IsLittleEndian(void)
{
    const uint16_t one = 1;
    unsigned char first;
    memcpy(&first, &one, 1);
    return first == 1;
}

// Index of the first byte below 27 (the controls NUL, LF, CR and Ctrl-Z are
// among them) in p[0, n), or n.  Eight bytes at a time.
static inline long FirstLowByte(const unsigned char *p, long n)
{
    const uint64_t ones = 0x0101010101010101ULL, high_bits = 0x8080808080808080ULL;
    long i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        memcpy(&v, p + i, 8);
        // Exact for the lowest flagged byte, which is all that is used.
        uint64_t low = (v - 27 * ones) & ~v & high_bits;
        if (low) {
            if (IsLittleEndian()) return i + __builtin_ctzll(low) / 8;
            break;
        }
    }
    for (; i < n; i++)
        if (p[i] < 27) return i;
    return n;
}
#endif

// Finishes a line whose body (the characters before its line end) is
// p[0, body): it must end in LF or CR LF within `take` bytes and fit one read.
// Returns the number of window bytes it uses, or 0.
static inline long LineEnd(const unsigned char *p, long body, long take)
{
    if (body + 1 > TEXT_READ_MAX) return 0;
    if (body < take && p[body] == '\n') return body + 1;
    if (body + 1 < take && p[body] == '\r' && p[body + 1] == '\n') return body + 2;
    return 0;
}

// The usual line, taken in one go: the window holds it whole within the read
// limit, it ends in LF or CR LF, and no other byte below 27 (NUL, Ctrl-Z, a
// stray CR, any control character) stands in it.  Returns its length, or 0
// when the byte-by-byte path must decide; buf is then changed only where that
// path will store characters too.
static inline int TakeWholeLine(TextIn *in, char *buf)
{
    const unsigned char *p = in->win + in->at;
    long take = in->len - in->at;
    if (take > TEXT_READ_MAX + 1) take = TEXT_READ_MAX + 1;
    long body, used;
#ifdef __SSE2__
    // Looks for the first low byte and copies sixteen bytes at a time.  A
    // block is stored once it is known to be clean, the block holding the
    // line end once the line is known to be whole.
    const __m128i limit = _mm_set1_epi8(26);
    long i = 0;
    for (; i + 16 <= take; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)(p + i));
        int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
        if (low) {
            body = i + __builtin_ctz((unsigned)low);
            used = LineEnd(p, body, take);
            if (!used) return 0;
            _mm_storeu_si128((__m128i *)(buf + i), v);
            goto whole;
        }
        _mm_storeu_si128((__m128i *)(buf + i), v);
    }
    for (; i < take && p[i] >= 27; i++) buf[i] = (char)p[i];
    body = i;
    used = LineEnd(p, body, take);
    if (!used) return 0;
whole:
#else
    body = FirstLowByte(p, take);
    used = LineEnd(p, body, take);
    if (!used) return 0;
    memcpy(buf, p, (size_t)body);
#endif
    buf[body] = '\n';
    buf[body + 1] = 0;
    in->at += used;
    return (int)body + 1;
}

static int GetLine(TextIn *in, char *buf, int *cut, int *nul);

int TextGetLine(TextIn *in, char *buf, int *cut, int *nul)
{
    *cut = *nul = 0;
    int n = GetLine(in, buf, cut, nul);
#ifdef TAVORIN_MAP_INPUT
    if (pages_lost) in->err = 1;
#endif
    return n;
}

static int GetLine(TextIn *in, char *buf, int *cut, int *nul)
{
    if (in->at < in->len) {
        int n = TakeWholeLine(in, buf);
        if (n) return n;
    }
    int n = 0;
    int ended = 0;
    for (;;) {
        if (in->at == in->len && !Refill(in)) {
            ended = 1;
            break;
        }
        // Byte by byte up to the end of the window or a byte that needs a
        // decision (CR, LF, Ctrl-Z).
        const unsigned char *p = in->win + in->at;
        const unsigned char *end = in->win + in->len;
        int c = 0;
        while (p < end && n < TEXT_READ_MAX) {
            c = *p;
            if (c == '\r' || c == '\n' || c == 26) break;
            *nul |= c == 0;
            buf[n++] = (char)c;
            p++;
        }
        in->at = (long)(p - in->win);
        if (n == TEXT_READ_MAX) break;
        if (p == end) continue;
        if (c == 26) {
            ended = 1;
            break;
        }
        in->at++;
        if (c == '\n') {
            buf[n++] = '\n';
            break;
        }
        // A carriage return: dropped.
    }
    if (n == TEXT_READ_MAX && buf[n - 1] != '\n') {
        int c;
        while ((c = Peek(in)) == '\r') in->at++;
        *cut = c >= 0;
    }
    if (ended) in->eof = 1;
    if (n == 0) return 0;
    buf[n] = 0;
    return n;
}

int TextEof(TextIn *in) { return in->eof; }
int TextError(TextIn *in) { return in->err; }
TextPos TextTell(TextIn *in) { return in->base + in->at; }

void TextSeek(TextIn *in, TextPos pos)
{
    in->eof = 0;
    if (pos >= in->base && pos <= in->base + in->len) {
        in->at = (long)(pos - in->base);
    } else {
        in->base = pos;
        in->len = in->at = 0;
    }
}

void TextWillRead(TextIn *in, TextPos pos)
{
#if defined(__GNUC__)
    // The first two cache lines hold most lines whole.
    if (pos >= in->base && pos + 64 <= in->base + in->len) {
        __builtin_prefetch(in->win + (pos - in->base));
        __builtin_prefetch(in->win + (pos - in->base) + 63);
    }
#else
    (void)in;
    (void)pos;
#endif
}

void TextKeepFrom(TextIn *in, TextPos pos)
{
    in->keep_from = pos;
}

// ---- output -----------------------------------------------------------------

static const long kOutBuffer = 1L << 16;

struct TextOut {
    OsFile file;
    long used;
    int err;
    char buf[kOutBuffer];
};

static TextOut the_output;

TextOut *TextOpenOut(const char *name, TextIn *keep)
{
    OsFile f = OsOpenOutput(name, keep ? &keep->identity : 0);
    if (f == OS_NO_FILE) return 0;
    TextOut *out = &the_output;
    out->file = f;
    out->used = 0;
    out->err = 0;
    return out;
}

static void Flush(TextOut *out)
{
    // After a failure the rest is dropped; the failure is reported at close.
    if (!out->err && OsWriteAll(out->file, out->buf, out->used)) out->err = 1;
    out->used = 0;
}

static void PutBytes(TextOut *out, const char *bytes, long n)
{
    while (n > 0) {
        if (out->used == kOutBuffer) Flush(out);
        long room = kOutBuffer - out->used;
        long part = n < room ? n : room;
        memcpy(out->buf + out->used, bytes, (size_t)part);
        out->used += part;
        bytes += part;
        n -= part;
    }
}

// Copies a line's worth of bytes: the library's memcpy costs more to start
// than a line of 40 to 80 bytes takes to copy.  The last block overlaps the
// one before it rather than run past the end.
static inline void CopyLine(char *to, const char *from, long n)
{
#ifdef __SSE2__
    if (n >= 16) {
        for (long i = 0; i + 16 < n; i += 16)
            _mm_storeu_si128((__m128i *)(to + i), _mm_loadu_si128((const __m128i *)(from + i)));
        _mm_storeu_si128((__m128i *)(to + n - 16), _mm_loadu_si128((const __m128i *)(from + n - 16)));
        return;
    }
#endif
    memcpy(to, from, (size_t)n);
}

void TextPutLine(TextOut *out, const char *text, int length)
{
    int lf = length > 0 && text[length - 1] == '\n';
    long body = length - lf;
    if (out->used + body + 2 <= kOutBuffer) {
        CopyLine(out->buf + out->used, text, body);
        out->used += body;
    } else {
        PutBytes(out, text, body);
    }
    if (lf) {
        if (out->used + 2 > kOutBuffer) Flush(out);
        out->buf[out->used++] = '\r';
        out->buf[out->used++] = '\n';
    }
}

int TextCloseOut(TextOut *out)
{
    Flush(out);
    if (OsClose(out->file)) out->err = 1;
    out->file = OS_NO_FILE;
    return out->err;
}

// ---- messages ---------------------------------------------------------------

void ConsolePut(const char *text)
{
    OsWriteAll(OsStderr(), text, (long)strlen(text));
}

void StdoutPut(const char *text)
{
    char buf[512];
    long used = 0;
    for (const char *s = text; *s; s++) {
        if (used > (long)sizeof buf - 2) {
            OsWriteAll(OsStdout(), buf, used);
            used = 0;
        }
        if (*s == '\n') buf[used++] = '\r';
        buf[used++] = *s;
    }
    OsWriteAll(OsStdout(), buf, used);
}
