#include "overlap.h"

#include <stdlib.h>

#include "diagnostics.h"
#include "grow.h"

struct Loaded {
    unsigned long long data;   // where its bytes are in `bytes`
    unsigned long long line;
    unsigned address;
    unsigned char length;
};

static Grow loaded;   // Loaded, in file order
static Grow bytes;    // their data, one after another
static int in_order = 1;

void OverlapAdd(unsigned address, unsigned long long line, const unsigned char *data, int length)
{
    Loaded *last = loaded.used ? (Loaded *)(void *)(loaded.data + loaded.used) - 1 : 0;
    if (last && address < last->address) in_order = 0;
    Loaded record = {bytes.used, line, address, (unsigned char)length};
    if (!GrowAppend(&loaded, &record, sizeof record) || !GrowAppend(&bytes, data, (size_t)length)) OutOfMemory();
}

// By address, then in file order.
static int ByAddress(const void *a, const void *b)
{
    const Loaded *x = (const Loaded *)a, *y = (const Loaded *)b;
    if (x->address != y->address) return x->address < y->address ? -1 : 1;
    return x->line < y->line ? -1 : x->line > y->line;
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
static void Tell(const Loaded *later, const Loaded *earlier, unsigned long long first, unsigned long long last, int differs,
                 unsigned long long at)
{
    const Loaded *told = later->line >= earlier->line ? later : earlier;
    const Loaded *other = told == later ? earlier : later;
    DiagBegin(told->line, differs ? SEVERITY_ERROR : SEVERITY_WARNING);
    DiagText(first == last ? "byte " : "bytes ");
    DiagHex(first, 8);
    if (first != last) {
        DiagText("-");
        DiagHex(last, 8);
    }
    DiagText(first == last ? " is" : " are");
    DiagText(" loaded by line ");
    DiagNumber(other->line);
    DiagText(other->line == told->line ? " again" : " too");
    if (differs) {
        const unsigned char *data = (const unsigned char *)bytes.data;
        DiagText(", with other data: at ");
        DiagHex(at, 8);
        DiagText(" ");
        DiagHex(data[told->data + (at - told->address)], 2);
        DiagText(" here, ");
        DiagHex(data[other->data + (at - other->address)], 2);
        DiagText(" there");
        DiagEnd("overlap");
    } else {
        DiagText(", with the same data");
        DiagEnd("overlap-same");
    }
}

// Tells of the bytes of record r that records before it in address order
// loaded too (the owners of its bytes in the ring), and makes r their owner.
static void SweepRecord(const Loaded *r, Owner *ring, const unsigned char *data)
{
    const Loaded *run_owner = 0;
    unsigned long long run_first = 0, run_last = 0, differs_at = 0;
    int differs = 0;
    for (int i = 0; i <= r->length; i++) {
        unsigned long long address = (unsigned long long)r->address + (unsigned)i;
        Owner *slot = &ring[address % RING];
        const Loaded *owner = i < r->length && slot->address == address ? slot->record : 0;
        if (owner != run_owner || !owner) {
            if (run_owner) Tell(r, run_owner, run_first, run_last, differs, differs_at);
            run_owner = owner;
            run_first = address;
            differs = 0;
        }
        if (i == r->length) break;
        if (owner) {
            run_last = address;
            if (!differs && data[owner->data + (address - owner->address)] != data[r->data + (unsigned)i]) {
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
    for (int i = 0; i < r->length; i++) {
        unsigned long long address = (unsigned long long)r->address + (unsigned)i;
        ring[address % RING].address = address;
        ring[address % RING].record = r;
    }
}

void OverlapSweep(void)
{
    Loaded *all = (Loaded *)(void *)loaded.data;
    size_t n = loaded.used / sizeof(Loaded);
    if (!in_order) qsort(all, n, sizeof *all, ByAddress);
    const unsigned char *data = (const unsigned char *)bytes.data;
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
        unsigned long long end = (unsigned long long)r->address + r->length;
        if (r->address >= reach) {
            if (end > reach) reach = end;
            continue;
        }
        size_t j = k;
        while (j > owned && (unsigned long long)all[j - 1].address + RING > r->address) j--;
        for (; j < k; j++) Own(&all[j], ring);
        SweepRecord(r, ring, data);
        owned = k + 1;
        if (end > reach) reach = end;
    }
    OverlapForget();
}

void OverlapForget(void)
{
    loaded.used = bytes.used = 0;
    in_order = 1;
}
