// The system's calls on descriptors, the same on POSIX systems and under
// WASI: a file's state, positioned reads, writes, closing, the standard
// channels.
// File offsets are 64 bits on 32-bit systems too.
#define _FILE_OFFSET_BITS 64

#include "os_descriptors.h"

#include <errno.h>
#include <unistd.h>

void OsStateFromStat(const struct stat *st, OsFileState *state)
{
    // The times of last change and of last status change to the nanosecond:
    // macOS names them st_mtimespec and st_ctimespec, the other systems
    // st_mtim and st_ctim.
#ifdef __APPLE__
    const struct timespec *modified = &st->st_mtimespec, *changed = &st->st_ctimespec;
#else
    const struct timespec *modified = &st->st_mtim, *changed = &st->st_ctim;
#endif
    state->volume = (unsigned long long)st->st_dev;
    state->index = (unsigned long long)st->st_ino;
    state->size = (OsOffset)st->st_size;
    state->modified = (unsigned long long)modified->tv_sec * 1000000000ULL + (unsigned long long)modified->tv_nsec;
    state->changed = (unsigned long long)changed->tv_sec * 1000000000ULL + (unsigned long long)changed->tv_nsec;
}

int OsSameFile(const struct stat *st, const OsFileState *state)
{
    return (unsigned long long)st->st_dev == state->volume && (unsigned long long)st->st_ino == state->index;
}

int OsStateOf(OsFile f, OsFileState *state)
{
    struct stat st;
    if (fstat((int)f, &st) != 0) return 1;
    OsStateFromStat(&st, state);
    return 0;
}

long OsReadAt(OsFile f, unsigned char *buf, long n, OsOffset pos)
{
    for (;;) {
        ssize_t got = pread((int)f, buf, (size_t)n, (off_t)pos);
        if (got >= 0) return (long)got;
        if (errno != EINTR) return -1;
    }
}

long OsWrite(OsFile f, const char *buf, long n)
{
    for (;;) {
        ssize_t put = write((int)f, buf, (size_t)n);
        if (put >= 0) return (long)put;
        if (errno != EINTR) return -1;
    }
}

// A terminal takes the bytes.
long OsWriteText(OsFile f, const char *text, long n) { return OsWrite(f, text, n); }

int OsClose(OsFile f) { return close((int)f) == 0 ? 0 : 1; }

OsFile OsStdout(void) { return 1; }
OsFile OsStderr(void) { return 2; }

int OsIsFile(OsFile f, const OsFileState *state)
{
    struct stat st;
    return fstat((int)f, &st) == 0 && S_ISREG(st.st_mode) && OsSameFile(&st, state);
}
