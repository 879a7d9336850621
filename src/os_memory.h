// Memory by the input's size, for tavorin-check (tavorin itself takes none):
// blocks that grow, from the C library, which every system built for has.
// And the system's reason why a file did not open, in its own words.
#ifndef TAVORIN_OS_MEMORY_H
#define TAVORIN_OS_MEMORY_H

#include <stddef.h>

// The block at `block` (0: none yet) resized to `size` bytes, its contents
// kept up to the smaller size; 0 when there is no memory for it, the block
// then left as it was.  A size of 0 frees the block and gives 0.
void *OsResize(void *block, size_t size);

// Why `name` does not open for reading as a regular file, as the system
// words it ("No such file or directory"), or "not a regular file".
const char *OsOpenFailure(const char *name);

#endif
