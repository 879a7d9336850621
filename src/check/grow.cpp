#include "grow.h"

#include <stdlib.h>
#include <string.h>

#include "../os_memory.h"
#include "output.h"

char *GrowRoom(Grow *g, size_t more)
{
    if (more > (size_t)-1 - g->used) return 0;
    size_t need = g->used + more;
    if (need > g->size) {
        // Doubling keeps the cost of growing to a copy of each byte at most
        // once on average, where the system cannot move pages instead.
        size_t size = g->size ? g->size : 4096;
        while (size < need) size = size > (size_t)-1 / 2 ? need : size * 2;
        void *block = OsResize(g->data, size);
        if (!block) return 0;
        g->data = (char *)block;
        g->size = size;
    }
    return g->data + g->used;
}

void GrowFree(Grow *g)
{
    OsResize(g->data, 0);
    g->data = 0;
    g->used = g->size = 0;
}

void OutOfMemory(void)
{
    OutFlush();
    ErrorPut("tavorin-check: out of memory\n");
    exit(2);
}

void TooLarge(void)
{
    OutFlush();
    ErrorPut("tavorin-check: the file is too large to check (over 16 TiB, or over 2^36 lines)\n");
    exit(2);
}
