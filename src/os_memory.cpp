// os_memory.h on every system: the C library's realloc and stat, which
// POSIX, Windows (mingw-w64) and WASI all have.
#include "os_memory.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

void *OsResize(void *block, size_t size)
{
    if (size == 0) {
        free(block);
        return 0;
    }
    return realloc(block, size);
}

const char *OsOpenFailure(const char *name)
{
    struct stat st;
    if (stat(name, &st) != 0) return strerror(errno);
    if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // A regular file that stat finds but that does not open: the system
    // refuses the read (permissions, or on Windows another writer).
    return strerror(EACCES);
}
