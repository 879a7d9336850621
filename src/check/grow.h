// Arrays that grow with the input: the bytes of a long line, the data of
// the records, the diagnostics.  Memory comes from os_memory.h.
#ifndef TAVORIN_CHECK_GROW_H
#define TAVORIN_CHECK_GROW_H

#include <stddef.h>
#include <string.h>

struct Grow {
    char *data;
    size_t used;   // bytes in use
    size_t size;   // bytes allocated
};

// Room for `more` bytes after those in use, which the caller then counts in
// `used`; 0 when memory has run out (the run then ends, see OutOfMemory).
char *GrowRoom(Grow *g, size_t more);
// Appends n bytes; 0 when memory has run out.  Called for each record, so
// inline.
static inline int GrowAppend(Grow *g, const void *bytes, size_t n)
{
    if (g->size - g->used < n && !GrowRoom(g, n)) return 0;
    if (n) memcpy(g->data + g->used, bytes, n);
    g->used += n;
    return 1;
}
void GrowFree(Grow *g);

// Ends the run with status 2, saying so: no check can go on without memory.
[[noreturn]] void OutOfMemory(void);
// The same for a file past what the check can number: 2^44 bytes (16 TiB),
// 2^36 lines.
[[noreturn]] void TooLarge(void);

#endif
