// Copying a line's worth of characters, for the program's widening and the
// text streams alike: the library's memcpy costs more to start than a line
// of 30 to 80 characters takes to copy.
#ifndef TAVORIN_COPY_H
#define TAVORIN_COPY_H

#include <string.h>

// Copies n characters in blocks of 16, the last one overlapping the one
// before it rather than running past the end: a line of 16 to 32 characters
// (most headers) is two blocks.  A 16-character memcpy is one load and one
// store where the processor has 16-byte registers.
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

#endif
