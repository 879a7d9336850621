// The stored lines read again (stored_lines.h).  The state is this file's
// own: the input's window as the scan left it, the buffer of lines read by
// position and what it holds, and where the line given last came from.
//
// What the output pass brings in: a line that lies in the window costs
// nothing; any other is read once, with exactly the lines that the pass
// takes right after it and that follow it in the file, as many as the
// buffer holds (TAVORIN_READ_AHEAD bytes), so that a block of records in
// file order costs a read a buffer and a shuffled one a read a line.  A
// line of 255 bytes or more (carriage returns inside make one so), whose
// end the table does not hold, is read a piece at a time, no piece
// reaching past the line.
// A line with carriage returns inside is decoded from its bytes where they
// lie, by the rules of TextDecode.
#include "stored_lines.h"

#include "poison.h"

// The size is a build setting, as the input's are (CMakeLists.txt reads the
// default here): 16 KiB took a read a block of records where a read a line
// cost more than the rest of the run.
#ifndef TAVORIN_READ_AHEAD
#define TAVORIN_READ_AHEAD 16384
#endif
static const long kRun = TAVORIN_READ_AHEAD;
// A line whose size the table holds fits in it.
static_assert(kRun >= STORED_BYTES_MANY && kRun <= (1L << 30), "TAVORIN_READ_AHEAD is at least 255 bytes and at most 1 GiB");

static struct {
    int window_known;
    TextBytes window;   // the input's window, as the scan left it
    TextBytes run;      // the lines read last by position
} stored;
// Objects of their own, so that a read outside either is one a sanitizer
// sees; with AddressSanitizer the buffer's bytes past those read are
// poisoned.
static unsigned char run_buffer[kRun];
static char decoded[TEXT_LINE_BUFFER];

void StoredLinesFrom(TextIn *in, TextPos first)
{
    TextKeepFrom(in, first);
    // Empty until the output pass asks for its first line.
    stored.window_known = 0;
    stored.window.bytes = 0;
    stored.window.base = 0;
    stored.window.length = 0;
    stored.run.bytes = run_buffer;
    stored.run.base = 0;
    stored.run.length = 0;
    Poison(run_buffer, kRun);
}
// Whether the bytes hold the file's [pos, end) whole (pos < end).
static inline int Holds(const TextBytes *bytes, TextPos pos, TextPos end)
{
    return pos >= bytes->base && end - bytes->base <= bytes->length;
}

// Gives the decoded line, or a failure when it is not the line the scan
// read: not ended by its LF at `end`, or of another length.
static void GiveDecoded(const TextDecoding *read, int ended, int length, TextLine *line)
{
    line->text = read->text;
    line->length = read->length;
    line->outcome = ended && read->whole && read->length == length ? read->outcome : TEXT_FAILED;
}

// Any line but one of LF or CR LF ends.
__attribute__((noinline)) static void TakeOtherLine(const unsigned char *p, long raw, int length, TextLine *line)
{
    long lead = 0, at;
    while (lead < raw && p[lead] == '\r') lead++;
    for (at = lead + length; at < raw - 1 && p[at] == '\r'; at++) {
    }
    if (at == raw - 1 && p[at] == '\n') {
        line->text = (const char *)p + lead;
        return;
    }
    TextDecoding read;
    TextDecodeStart(&read, decoded);
    long used = TextDecode(&read, p, raw, 0);
    GiveDecoded(&read, used == raw, length, line);
}

// The line of `length` characters whose `raw` bytes lie at p.  Carriage
// returns only, its characters, then carriage returns only and the LF: it is
// taken where it lies (no CR stands among its characters, since the scan
// dropped as many as there are bytes besides them and the LF).  Otherwise
// it has carriage returns inside, and is decoded.
static inline void TakeLine(const unsigned char *p, long raw, int length, TextLine *line)
{
    line->text = (const char *)p;
    line->length = length;
    line->outcome = TEXT_LF;
    if (raw == length + 1 ? p[length] == '\n' : raw == length + 2 && p[length] == '\r' && p[length + 1] == '\n') return;
    TakeOtherLine(p, raw, length, line);
}
// Reads `want` bytes of the file from `at` on into the buffer and decodes
// them as the next piece of a line: how many it used, 0 at the end of the
// file or on a failure.
static long DecodePiece(TextIn *in, TextDecoding *read, TextPos at, long want)
{
    Unpoison(run_buffer, kRun);
    long got = TextReadAt(in, run_buffer, want, at);
    if (got <= 0) return 0;
    Poison(run_buffer + got, kRun - got);
    return TextDecode(read, run_buffer, got, 0);
}

// The line at pos, of `length` characters, where the bytes give it as the
// scan took it where it lay: its LF, or CR LF, right after its characters.
// No carriage return stands among them then: the scan would have dropped
// it and found the LF sooner.  Otherwise 0.
static inline const unsigned char *CleanIn(const TextBytes *bytes, TextPos pos, int length)
{
    // Where the line starts in the bytes, which may be before them, after
    // them, or further than an offset in them can be.
    TextPos at = pos - bytes->base;
    if (at < 0 || at > bytes->length - (length + 2)) return 0;
    const unsigned char *p = bytes->bytes + at;
    return p[length] == '\n' || (p[length] == '\r' && p[length + 1] == '\n') ? p : 0;
}

static inline void GiveLine(const unsigned char *text, int length, TextLine *line)
{
    line->text = (const char *)text;
    line->length = length;
    line->outcome = TEXT_LF;
}

// Where line k ends, after its line feed, or -1 where that is not known.
static inline TextPos EndOf(const StoredLines *lines, int k)
{
    int bytes = lines->bytes[k];
    return bytes == STORED_BYTES_MANY ? -1 : lines->pos[k] + bytes;
}

// A line whose end is not known (carriage returns inside): decoded from the window as far as it holds the line,
// then read a piece at a time, each piece at most as long as the
// characters still to come and the LF, so that nothing after the line is
// read.
static void ReadLineOfManyCRs(TextIn *in, TextPos pos, int length, TextLine *line)
{
    TextDecoding read;
    TextDecodeStart(&read, decoded);
    TextPos at = pos;
    const TextBytes *window = &stored.window;
    if (pos >= window->base && pos - window->base < window->length) {
        long from = (long)(pos - window->base);
        at += TextDecode(&read, window->bytes + from, window->length - from, 0);
    }
    for (long used = 1; !read.whole && read.length <= length && used > 0; at += used) {
        long want = length - read.length + 1;
        used = DecodePiece(in, &read, at, want > kRun ? kRun : want);
    }
    Poison(run_buffer, kRun);
    stored.run.length = 0;
    GiveDecoded(&read, read.whole, length, line);
}

// A line read by position, with the lines taken next that follow it in the
// file, as many as the buffer holds.
static void ReadRun(TextIn *in, const StoredLines *lines, int i, int k, TextLine *line)
{
    TextPos from = lines->pos[k], to = EndOf(lines, k);
    for (int next = i + 1, j = k + 1; next < lines->count && (int)lines->taken((unsigned)next) == j && lines->pos[j] == to &&
                                      lines->bytes[j] != STORED_BYTES_MANY && EndOf(lines, j) - from <= kRun;
         next++, j++)
        to = EndOf(lines, j);
    Unpoison(run_buffer, kRun);
    long got = TextReadAt(in, run_buffer, (long)(to - from), from);
    if (got < 0) got = 0;
    Poison(run_buffer + got, kRun - got);
    stored.run.base = from;
    stored.run.length = got;
    TextPos end = EndOf(lines, k);
    if (!Holds(&stored.run, from, end)) {
        // The file ended before the line: it is shorter than it was.
        line->text = decoded;
        line->length = 0;
        line->outcome = TEXT_FAILED;
        return;
    }
    TakeLine(run_buffer, (long)(end - from), lines->length[k], line);
}

// Any line but one that lies clean in the window.
__attribute__((noinline)) static void StoredLineElsewhere(TextIn *in, const StoredLines *lines, int i, int k, TextLine *line)
{
    if (!stored.window_known) {
        stored.window = TextWindowOf(in);
        stored.window_known = 1;
    }
    TextPos pos = lines->pos[k], end = EndOf(lines, k);
    if (end < 0) {
        ReadLineOfManyCRs(in, pos, lines->length[k], line);
        return;
    }
    const TextBytes *from = Holds(&stored.window, pos, end) ? &stored.window : Holds(&stored.run, pos, end) ? &stored.run : 0;
    if (from)
        TakeLine(from->bytes + (pos - from->base), (long)(end - pos), lines->length[k], line);
    else
        ReadRun(in, lines, i, k, line);
}

void StoredLineAt(TextIn *in, const StoredLines *lines, int i, int k, TextLine *line)
{
    const unsigned char *p = CleanIn(&stored.window, lines->pos[k], lines->length[k]);
    if (p)
        GiveLine(p, lines->length[k], line);
    else
        StoredLineElsewhere(in, lines, i, k, line);
}

int StoredLinesCopy(TextOut *out, const StoredLines *lines, int k, int most, int (*as_read)(const char *text, int length))
{
    if (most <= 0) return 0;
    // The bytes of the line given last, record k - 1's.
    TextPos last = lines->pos[k - 1], start_pos = EndOf(lines, k - 1);
    if (start_pos < 0) return 0;
    const TextBytes *from = Holds(&stored.window, last, start_pos) ? &stored.window
                            : Holds(&stored.run, last, start_pos)  ? &stored.run
                                                                   : 0;
    if (!from) return 0;
    long start = (long)(start_pos - from->base), at = start;
    int n = 0;
    for (; n < most; n++) {
        int j = k + n;
        long len = lines->length[j];
        if (lines->pos[j] != from->base + at || at + len + 2 > from->length) break;
        const unsigned char *p = from->bytes + at;
        if (p[len] != '\r' || p[len + 1] != '\n' || !as_read((const char *)p, (int)len)) break;
        at += len + 2;
    }
    TextPutBytes(out, (const char *)from->bytes + start, at - start);
    return n;
}
