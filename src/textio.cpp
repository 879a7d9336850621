// Text-mode file streams and message channels over the system's calls
// (os.h).  Both streams are single static objects: the converter opens one
// input and one output a run, and uses no dynamic memory.
#include "textio.h"

#include <stdint.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "os.h"
#include "poison.h"

// Writes all n bytes; returns 0 on success.
static int WriteAll(OsFile f, const char *buf, long n)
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
// it revisits in memory and a file that fits is read once.  At the end of the
// file the window stays where it is: the output pass reads from it what it
// holds, and the rest by position (stored_lines.cpp).
//
// The sizes are build settings (CMakeLists.txt reads the defaults here): a
// chunk is 256 KiB, since each costs a mapping (or a read) and 64 KiB chunks
// took a seventh of the time on a file of header records, and the pages of a
// chunk count towards the peak memory, which stays within the trivial
// program's.  Test builds make them small, so that small inputs cross every
// edge.  A plain compiler command that sets none builds with these.
#ifndef TAVORIN_INPUT_CHUNK
#define TAVORIN_INPUT_CHUNK 262144
#endif
#ifndef TAVORIN_INPUT_WINDOW
#define TAVORIN_INPUT_WINDOW 1048576
#endif
static const long kChunk = TAVORIN_INPUT_CHUNK, kWindow = TAVORIN_INPUT_WINDOW;
static_assert(kChunk >= 1 && kChunk <= kWindow, "TAVORIN_INPUT_CHUNK is at least 1 and at most TAVORIN_INPUT_WINDOW");
// Offsets in the window, and a line's length added to one, stay far from
// a long's limit (32 bits on Windows).
static_assert(kWindow <= (1L << 30), "TAVORIN_INPUT_WINDOW is at most 1 GiB");

struct TextIn {
    OsFile file;
    OsFileState opened;         // the file as it was when opened
    const unsigned char *win;   // the window's first byte
    TextPos base;               // file offset of win[0]
    long len;                   // bytes valid in win
    long at;                    // index of the next byte; may equal len
    int err;
    TextPos keep_from;   // -1: nothing needs keeping
    int kept;            // the window from keep_from on was loaded
    int mapped;          // the window is a mapping, not the buffer
};

static TextIn the_input;
// Objects of their own, so that a read outside either is one a sanitizer
// sees.  With AddressSanitizer the read buffer has a poisoned guard before
// it, longer than any line, and its bytes past the window are poisoned too.
#ifdef TEXT_ASAN
static const long kGuard = 256;
#else
static const long kGuard = 0;
#endif
static unsigned char read_area[kGuard + kWindow];
static unsigned char *const read_buffer = read_area + kGuard;
static char slow_line[TEXT_LINE_BUFFER];   // a line read by the text-mode rules

long TextReadAt(TextIn *in, unsigned char *buf, long n, TextPos pos)
{
    long got = 0;
    while (got < n) {
        long part = OsReadAt(in->file, buf + got, n - got, pos + got);
        if (part < 0) {
            in->err = 1;
            return -1;
        }
        if (part == 0) break;
        got += part;
    }
    return got;
}

// Fills the buffer from `start` on with up to `want` bytes, and makes them
// the window.
static void ReadWindow(TextIn *in, TextPos start, long want)
{
    Poison(read_area, kGuard);
    Unpoison(read_buffer, kWindow);
    long got = TextReadAt(in, read_buffer, want, start);
    if (got < 0) got = 0;
    Poison(read_buffer + got, kWindow - got);
    in->win = read_buffer;
    in->base = start;
    in->len = got;
}

// Makes the window hold the file from `start` on, `want` bytes if the file
// has them (a mapping may end sooner, on a page boundary past `need`, the
// position the caller reads next).  Files whose size says nothing of their content (those of /proc,
// say) are read, not mapped.  Mapping saves a copy; reading is the fallback:
// where a window cannot be mapped (a file system without mappings, an
// address-space limit), it and every later one is read.  A test build
// (TAVORIN_WINDOW_ON_PAGE) widens a mapped window to whole pages, so that the
// guard pages it puts around the mapping stand right before and after it: a
// read outside the window faults, where otherwise it would find the file's
// own bytes on the window's first and last page.
static void LoadWindow(TextIn *in, TextPos start, long want, TextPos need)
{
    if (!in->mapped) {
        ReadWindow(in, start, want);
        return;
    }
    TextPos map_from = start;
    long map_want = want;
#ifdef TAVORIN_WINDOW_ON_PAGE
    {
        const long page = OsPageSize();
        TextPos end = start + want;
        end += (page - end % page) % page;
        map_from = start - start % page;
        map_want = (long)(end - map_from);
    }
#endif
    // Refill loads no window at or past the end: map_from is inside the file.
    in->win = 0;
    in->base = map_from;
    in->len = 0;
    long len = in->opened.size - map_from > map_want ? map_want : (long)(in->opened.size - map_from);
    // A window that ends inside the file ends on a page boundary, where the
    // next one starts: a mapping is of whole pages, and the next one's first
    // page would otherwise be brought in twice.  It still holds the byte at
    // `need`.
    TextPos end = map_from + len;
    if (end < in->opened.size) {
        long cut = (long)(end % OsPageSize());
        if (end - cut > need) len -= cut;
    }
    in->win = OsMap(in->file, map_from, len);
    if (!in->win) {
        // A page lost from the mapping before stays a read failure.
        if (OsMapLost()) in->err = 1;
        in->mapped = 0;
        ReadWindow(in, start, want);
        return;
    }
    in->len = len;
}

void TextStart(void) { OsStart(); }

void TextArguments(int *argc, char ***argv) { OsArguments(argc, argv); }

// The files the streams opened last, the input and the output: a message
// channel that is one of them gets no message (`tavorin f.s19 2>>f.s19`
// would add the message to the input).
enum { STREAM_INPUT, STREAM_OUTPUT };
static OsFileState stream_file[2];
static int stream_file_known[2];

TextIn *TextOpenIn(const char *name)
{
    TextIn *in = &the_input;
    OsFile f = OsOpenInput(name, &in->opened);
    stream_file_known[STREAM_INPUT] = f != OS_NO_FILE;
    if (f == OS_NO_FILE) return 0;
    stream_file[STREAM_INPUT] = in->opened;
    in->file = f;
    in->base = 0;
    in->len = in->at = 0;
    in->err = 0;
    in->keep_from = -1;
    in->kept = 0;
    in->mapped = OsMapsFiles() && in->opened.size > 0;
    return in;
}

void TextCloseIn(TextIn *in)
{
    if (in->mapped) OsUnmap();
    OsClose(in->file);
    in->file = OS_NO_FILE;
}

// Loads the window so that it holds the byte at the current position.
// Returns 0 at the end of the file or on a read error.  At the end of the
// file as it was opened the window stays: the output pass reads from it.
// (A file of size 0 may still have bytes, as those of /proc do.)
static int Refill(TextIn *in)
{
    TextPos pos = in->base + in->at;
    if (in->opened.size > 0 && pos >= in->opened.size) return 0;
    if (!in->kept && in->keep_from >= 0 && in->keep_from <= pos && pos - in->keep_from < kWindow) {
        // Once: the scan only moves on.
        LoadWindow(in, in->keep_from, kWindow, pos);
        in->kept = 1;
    } else {
        LoadWindow(in, pos, kChunk, pos);
    }
    in->at = (long)(pos - in->base);
    if (in->at < in->len) return 1;
    // Nothing there: keep the position, with an empty window.
    in->base = pos;
    in->len = in->at = 0;
    return 0;
}

#ifndef __SSE2__
static int IsLittleEndian(void)
{
    const uint16_t one = 1;
    unsigned char first;
    memcpy(&first, &one, 1);
    return first == 1;
}
#endif

// Index of the first byte below 27 (the controls NUL, LF, CR and Ctrl-Z are
// among them) in p[0, n), or n: sixteen bytes at a time with SSE2, eight
// elsewhere.
static inline long FirstControl(const unsigned char *p, long n)
{
    long i = 0;
#ifdef __SSE2__
    const __m128i limit = _mm_set1_epi8(26);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)(p + i));
        int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
        if (low) return i + __builtin_ctz((unsigned)low);
    }
#else
    const uint64_t ones = 0x0101010101010101ULL, high_bits = 0x8080808080808080ULL;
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
#endif
    for (; i < n && p[i] >= 27; i++) {
    }
    return i;
}

// Where the carriage returns from p[from] on end in an LF before p[n]: the
// index after it, or 0.
static inline long AfterCRsAndLF(const unsigned char *p, long from, long n)
{
    while (from < n && p[from] == '\r') from++;
    return from < n && p[from] == '\n' ? from + 1 : 0;
}

// The usual line, taken where it lies: the window holds it whole within the
// read limit, it ends in LF, CR LF or more carriage returns and LF (CR CR
// LF, from a file converted to CR LF twice), and no other byte below 27
// (NUL, Ctrl-Z, a stray CR, any control character) stands in it.  Returns 0
// when the line is not so; ReadSlowly then reads it.
static inline int TakeCleanLine(TextIn *in, TextLine *line)
{
    const unsigned char *p = in->win + in->at;
    long take = in->len - in->at;
    if (take > TEXT_READ_MAX + 1) take = TEXT_READ_MAX + 1;
    long body = FirstControl(p, take);
    if (body >= take || body + 1 > TEXT_READ_MAX) return 0;
    long used = body + 1;
    if (p[body] != '\n') {
        if (p[body] != '\r') return 0;
        if (body + 1 < take && p[body + 1] == '\n')
            used = body + 2;
        else if (!(used = AfterCRsAndLF(p, body + 1, in->len - in->at)))
            return 0;
    }
    in->at += used;
    line->text = (const char *)p;
    line->length = (int)body;
    line->outcome = TEXT_LF;
    return 1;
}

// A line with carriage returns before its characters (a file with LF CR
// ends) and none among them, taken where it lies too.  Returns 0 when the
// line is not so.
static int TakeLineAfterCRs(TextIn *in, TextLine *line)
{
    const unsigned char *p = in->win + in->at;
    long rest = in->len - in->at, lead = 0;
    while (lead < rest && p[lead] == '\r') lead++;
    if (lead == 0 || lead == rest) return 0;
    long at = in->at;
    in->at += lead;
    if (TakeCleanLine(in, line)) return 1;
    in->at = at;
    return 0;
}

void TextDecodeStart(TextDecoding *line, char *room)
{
    line->text = room;
    line->length = 0;
    line->outcome = 0;
    line->whole = 0;
}

long TextDecode(TextDecoding *line, const unsigned char *bytes, long n, int last)
{
    long i = 0;
    while (i < n) {
        if (line->length == TEXT_READ_MAX) {
            // The line goes on unless only carriage returns and the end follow.
            int c = bytes[i];
            if (c == '\r') {
                i++;
                continue;
            }
            if (c != 26) line->outcome |= TEXT_CUT;
            line->whole = 1;
            return i;
        }
        // Up to a byte that needs a decision (CR, LF, Ctrl-Z, NUL), or to the
        // most a read stores.
        long room = TEXT_READ_MAX - line->length, span = n - i < room ? n - i : room;
        long plain = FirstControl(bytes + i, span);
        memcpy(line->text + line->length, bytes + i, (size_t)plain);
        line->length += (int)plain;
        i += plain;
        if (plain == span) continue;
        int c = bytes[i];
        if (c == '\n') {
            line->outcome |= TEXT_LF;
            line->whole = 1;
            return i + 1;
        }
        if (c == 26) {
            line->outcome |= TEXT_END;
            line->whole = 1;
            return i;
        }
        i++;
        // A carriage return is dropped; any other control is a character.
        if (c == '\r') continue;
        if (c == 0) line->outcome |= TEXT_NUL;
        line->text[line->length++] = (char)c;
    }
    if (last) {
        if (line->length < TEXT_READ_MAX) line->outcome |= TEXT_END;
        line->whole = 1;
    }
    return i;
}

// Any other line, a window at a time by the text-mode rules into the
// stream's own buffer.  Kept out of line: the usual line's path stays short.
__attribute__((noinline)) static void ReadSlowly(TextIn *in, TextLine *line)
{
    // A line that starts a window is a usual line too, once the window is
    // loaded.
    if (in->at == in->len && Refill(in) && TakeCleanLine(in, line)) return;
    if (in->at < in->len && TakeLineAfterCRs(in, line)) return;
    TextDecoding read;
    TextDecodeStart(&read, slow_line);
    while (!read.whole) {
        if (in->at == in->len && !Refill(in))
            TextDecode(&read, in->win, 0, 1);
        else
            in->at += TextDecode(&read, in->win + in->at, in->len - in->at, 0);
    }
    // A mapped page the file lost reads as NULs, which no clean line holds.
    if (in->mapped && OsMapLost()) in->err = 1;
    line->text = read.text;
    line->length = read.length;
    line->outcome = read.outcome;
}

void TextGetLine(TextIn *in, TextLine *line)
{
    if (in->at >= in->len || !TakeCleanLine(in, line)) ReadSlowly(in, line);
    if (in->err) line->outcome |= TEXT_FAILED;
}

TextBytes TextWindowOf(const TextIn *in)
{
    TextBytes window = {in->win, in->base, in->len};
    return window;
}

TextPos TextTell(TextIn *in) { return in->base + in->at; }

int TextChanged(TextIn *in)
{
    if (in->mapped && OsMapLost()) in->err = 1;
    OsFileState now;
    if (!in->err && (OsStateOf(in->file, &now) || now.size != in->opened.size || now.modified != in->opened.modified ||
                     now.changed != in->opened.changed))
        in->err = 1;
    return in->err;
}

void TextKeepFrom(TextIn *in, TextPos pos) { in->keep_from = pos; }

// ---- output -----------------------------------------------------------------

// A build setting, as the input's sizes are.  A line, widened and with its
// CR LF, must fit whole.
#ifndef TAVORIN_OUTPUT_BUFFER
#define TAVORIN_OUTPUT_BUFFER 65536
#endif
static const long kOutBuffer = TAVORIN_OUTPUT_BUFFER;
static_assert(kOutBuffer >= TEXT_LINE_BUFFER + 2 && kOutBuffer <= (1L << 30),
              "TAVORIN_OUTPUT_BUFFER holds a line and its CR LF (226 bytes) and is at most 1 GiB");

struct TextOut {
    OsFile file;
    long used;
    int err;
};

static TextOut the_output;
// An object of its own, as the read buffer is.
static char write_buffer[kOutBuffer];

TextOut *TextOpenOut(const char *name, TextIn *keep)
{
    OsFile f = OsOpenOutput(name, keep ? &keep->opened : 0);
    stream_file_known[STREAM_OUTPUT] = f != OS_NO_FILE && OsStateOf(f, &stream_file[STREAM_OUTPUT]) == 0;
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
    if (!out->err && WriteAll(out->file, write_buffer, out->used)) out->err = 1;
    out->used = 0;
}

static void PutBytes(TextOut *out, const char *bytes, long n)
{
    while (n > 0) {
        if (out->used == kOutBuffer) Flush(out);
        long room = kOutBuffer - out->used;
        long part = n < room ? n : room;
        memcpy(write_buffer + out->used, bytes, (size_t)part);
        out->used += part;
        bytes += part;
        n -= part;
    }
}

// Copies n characters in blocks of 16, the last one overlapping the one
// before it rather than running past the end: a line of 16 to 32 characters
// (most headers) is two blocks.  The library's memcpy costs more to start
// than a line of 30 to 80 characters takes to copy; a 16-character memcpy is
// one load and one store where the processor has 16-byte registers.
static inline void CopyChars(char *to, const char *from, long n)
{
    if (n < 16) {
        memcpy(to, from, (size_t)n);
        return;
    }
    memcpy(to, from, 16);
    if (n > 32)
        for (long i = 16; i + 16 < n; i += 16) memcpy(to + i, from + i, 16);
    memcpy(to + n - 16, from + n - 16, 16);
}

void TextPutLine(TextOut *out, const TextLine *line)
{
    long n = line->length;
    if (out->used + n + 2 > kOutBuffer) Flush(out);
    char *to = write_buffer + out->used;
    CopyChars(to, line->text, n);
    if (line->outcome & TEXT_LF) {
        to[n++] = '\r';
        to[n++] = '\n';
    }
    out->used += n;
}

void TextPutBytes(TextOut *out, const char *bytes, long n) { PutBytes(out, bytes, n); }

char *TextPutLineReplacing(TextOut *out, const TextLine *line, int cut, int room)
{
    long rest = line->length - cut, n = room + rest;
    if (out->used + n + 2 > kOutBuffer) Flush(out);
    char *to = write_buffer + out->used;
    CopyChars(to + room, line->text + cut, rest);
    if (line->outcome & TEXT_LF) {
        to[n++] = '\r';
        to[n++] = '\n';
    }
    out->used += n;
    return to;
}

int TextCloseOut(TextOut *out)
{
    Flush(out);
    if (OsClose(out->file)) out->err = 1;
    out->file = OS_NO_FILE;
    return out->err;
}

// ---- messages ---------------------------------------------------------------

// Writes all n bytes of UTF-8 text, n ending at the end of a character,
// unless f is the input or the output.
static void PutText(OsFile f, const char *text, long n)
{
    for (int i = STREAM_INPUT; i <= STREAM_OUTPUT; i++)
        if (stream_file_known[i] && OsIsFile(f, &stream_file[i])) return;
    while (n > 0) {
        long put = OsWriteText(f, text, n);
        if (put <= 0) return;
        text += put;
        n -= put;
    }
}

void ConsolePut(const char *text) { PutText(OsStderr(), text, (long)strlen(text)); }

void StdoutPut(const char *text)
{
    // A piece ends before a character's first byte, so that a console gets
    // whole characters; a run of stray continuation bytes is cut anywhere.
    char buf[512];
    long used = 0;
    for (const char *s = text; *s; s++) {
        if (used > (long)sizeof buf - 8 && (((unsigned char)*s & 0xC0) != 0x80 || used > (long)sizeof buf - 2)) {
            PutText(OsStdout(), buf, used);
            used = 0;
        }
        if (*s == '\n') buf[used++] = '\r';
        buf[used++] = *s;
    }
    PutText(OsStdout(), buf, used);
}
