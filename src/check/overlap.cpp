#include "overlap.h"

#include <stdlib.h>

#include "diagnostics.h"
#include "grow.h"
#include "record_checks.h"

// 16 bytes a record: its address, and packed in `place` the line's place in
// the input (or its data's in `kept`), its length as read (0: the data is
// kept) and its data's; its line in `line_low` and `place`'s top bits.
struct Loaded {
    unsigned long long place;
    unsigned address;
    unsigned line_low;
};
enum { WHERE_BITS = 44, LINE_HIGH_BITS = 4 };

static unsigned long long WhereOf(const Loaded *r) { return r->place & ((1ULL << WHERE_BITS) - 1); }
static int ReadLengthOf(const Loaded *r) { return (int)(r->place >> WHERE_BITS & 255); }
static int LengthOf(const Loaded *r) { return (int)(r->place >> (WHERE_BITS + 8) & 255); }
static unsigned long long LineOf(const Loaded *r) { return (r->place >> (WHERE_BITS + 16)) << 32 | r->line_low; }

static Grow loaded;   // Loaded, in file order
static Grow kept;     // the data of lines longer than one read
static int in_order = 1;

void OverlapAdd(unsigned address, unsigned long long line, const unsigned char *data, int length, TextPos pos, int read_length)
{
    Loaded *last = loaded.used ? (Loaded *)(void *)(loaded.data + loaded.used) - 1 : 0;
    if (last && address < last->address) in_order = 0;
    unsigned long long where = (unsigned long long)pos;
    if (!read_length) {
        where = kept.used;
        if (!GrowAppend(&kept, data, (size_t)length)) OutOfMemory();
    }
    if (where >> WHERE_BITS || line >> (32 + LINE_HIGH_BITS)) TooLarge();
    Loaded record = {where | (unsigned long long)read_length << WHERE_BITS | (unsigned long long)length << (WHERE_BITS + 8) |
                         (line >> 32) << (WHERE_BITS + 16),
                     address, (unsigned)line};
    if (!GrowAppend(&loaded, &record, sizeof record)) OutOfMemory();
}

// The line at pos read again by position, as TextGetLine read it: its raw
// bytes a piece at a time through the one-line text-mode rules, the window
// left as it is.
static void LineAgain(TextIn *in, TextPos pos, char *room, TextLine *line)
{
    TextDecoding decoding;
    TextDecodeStart(&decoding, room);
    unsigned char bytes[TEXT_READ_MAX + 1];
    line->text = room;
    line->length = 0;
    line->outcome = TEXT_FAILED;
    while (!decoding.whole) {
        long got = TextReadAt(in, bytes, (long)sizeof bytes, pos);
        if (got < 0) return;
        long used = TextDecode(&decoding, bytes, got, got < (long)sizeof bytes);
        if (!decoding.whole && (got == 0 || used == 0)) return;
        pos += used;
    }
    line->text = decoding.text;
    line->length = decoding.length;
    line->outcome = decoding.outcome;
}

// The record's data, from `kept` or read back from its line; 0 when the
// line is not what it was (the file changed, which the run then reports).
static const unsigned char *DataOf(TextIn *in, const Loaded *r, unsigned char *data)
{
    if (!ReadLengthOf(r)) return (const unsigned char *)kept.data + WhereOf(r);
    char room[TEXT_LINE_BUFFER];
    TextLine line;
    LineAgain(in, (TextPos)WhereOf(r), room, &line);
    if (line.outcome != TEXT_LF || line.length != ReadLengthOf(r) || line.text[1] < '1' || line.text[1] > '3') return 0;
    int data_at = 4 + 2 * (line.text[1] - '0' + 1), length = LengthOf(r);
    if (line.length < data_at + 2 * length) return 0;
    const char *digits = line.text + data_at;
    for (int i = 0; i < length; i++)
        data[i] = (unsigned char)((unsigned)HexValue(digits[2 * i]) << 4 | (unsigned)HexValue(digits[2 * i + 1]));
    return data;
}

// By address, then in file order.
static int ByAddress(const void *a, const void *b)
{
    const Loaded *x = (const Loaded *)a, *y = (const Loaded *)b;
    if (x->address != y->address) return x->address < y->address ? -1 : 1;
    return LineOf(x) < LineOf(y) ? -1 : LineOf(x) > LineOf(y);
}

// Who loaded each byte last, for the bytes from the record being swept on:
// no record is longer than the ring, so the bytes ahead of a record's
// address, which later records may load, are all in it.
enum { RING = 256 };
static_assert((int)RING > (int)RECORD_DATA_MAX, "the ring holds every byte a record loads");
struct Owner {
    unsigned long long address;   // the byte's address, or ~0 for none yet
    const Loaded *record;
};

// Tells of the bytes first..last of `later` that `earlier` loaded too.
static void Tell(const Loaded *later, const unsigned char *later_data, const Loaded *earlier, const unsigned char *earlier_data,
                 unsigned long long first, unsigned long long last, int differs, unsigned long long at)
{
    const Loaded *told = LineOf(later) >= LineOf(earlier) ? later : earlier;
    const Loaded *other = told == later ? earlier : later;
    DiagBegin(LineOf(told), differs ? SEVERITY_ERROR : SEVERITY_WARNING);
    DiagText(first == last ? "byte " : "bytes ");
    DiagHex(first, 8);
    if (first != last) {
        DiagText("-");
        DiagHex(last, 8);
    }
    DiagText(first == last ? " is" : " are");
    DiagText(" loaded by line ");
    DiagNumber(LineOf(other));
    DiagText(LineOf(other) == LineOf(told) ? " again" : " too");
    if (differs) {
        const unsigned char *told_data = told == later ? later_data : earlier_data;
        const unsigned char *other_data = told == later ? earlier_data : later_data;
        DiagText(", with other data: at ");
        DiagHex(at, 8);
        DiagText(" ");
        DiagHex(told_data[at - told->address], 2);
        DiagText(" here, ");
        DiagHex(other_data[at - other->address], 2);
        DiagText(" there");
        DiagEnd("overlap");
    } else {
        DiagText(", with the same data");
        DiagEnd("overlap-same");
    }
}

// Tells of the bytes of record r that records before it in address order
// loaded too (the owners of its bytes in the ring), and makes r their owner.
static void SweepRecord(TextIn *in, const Loaded *r, Owner *ring)
{
    unsigned char r_buffer[RECORD_DATA_MAX], owner_buffer[RECORD_DATA_MAX];
    const unsigned char *r_data = DataOf(in, r, r_buffer), *owner_data = 0;
    const Loaded *run_owner = 0;
    unsigned long long run_first = 0, run_last = 0, differs_at = 0;
    int differs = 0;
    for (int i = 0; i <= LengthOf(r); i++) {
        unsigned long long address = (unsigned long long)r->address + (unsigned)i;
        Owner *slot = &ring[address % RING];
        const Loaded *owner = i < LengthOf(r) && slot->address == address ? slot->record : 0;
        if (owner != run_owner || !owner) {
            if (run_owner && r_data && owner_data)
                Tell(r, r_data, run_owner, owner_data, run_first, run_last, differs, differs_at);
            run_owner = owner;
            run_first = address;
            differs = 0;
            if (owner) owner_data = DataOf(in, owner, owner_buffer);
        }
        if (i == LengthOf(r)) break;
        if (owner && r_data && owner_data) {
            run_last = address;
            if (!differs && owner_data[address - owner->address] != r_data[i]) {
                differs = 1;
                differs_at = address;
            }
        }
        slot->address = address;
        slot->record = r;
    }
}

static void Own(const Loaded *r, Owner *ring)
{
    for (int i = 0; i < LengthOf(r); i++) {
        unsigned long long address = (unsigned long long)r->address + (unsigned)i;
        ring[address % RING].address = address;
        ring[address % RING].record = r;
    }
}

void OverlapSweep(TextIn *in)
{
    Loaded *all = (Loaded *)(void *)loaded.data;
    size_t n = loaded.used / sizeof(Loaded);
    if (!in_order) qsort(all, n, sizeof *all, ByAddress);
    static Owner ring[RING];
    for (int i = 0; i < RING; i++) ring[i].address = ~0ULL;
    // The ring is filled only where a record loads bytes below the end of
    // those before it (`reach`): first with the records before it that can
    // reach its bytes and are not in the ring yet (those from `owned` on),
    // so that records that overlap nothing cost a comparison.
    unsigned long long reach = 0;
    size_t owned = 0;
    for (size_t k = 0; k < n; k++) {
        const Loaded *r = &all[k];
        unsigned long long end = (unsigned long long)r->address + (unsigned)LengthOf(r);
        if (r->address >= reach) {
            if (end > reach) reach = end;
            continue;
        }
        size_t j = k;
        while (j > owned && (unsigned long long)all[j - 1].address + RING > r->address) j--;
        for (; j < k; j++) Own(&all[j], ring);
        SweepRecord(in, r, ring);
        owned = k + 1;
        if (end > reach) reach = end;
    }
    OverlapForget();
}

void OverlapForget(void)
{
    loaded.used = kept.used = 0;
    in_order = 1;
}
