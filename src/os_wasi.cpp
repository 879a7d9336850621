// The system's calls under WASI (wasm32-wasi), through the C library's WASI
// layer (the calls on descriptors that POSIX shares are os_descriptors.cpp).
// WASI has no mapping, no signals and no locks, and what their absence means
// for a run is written here once:
// - No mapping: the input is read by position in chunks, as on Windows.  A
//   file that another process shortens while it is read ends in the read
//   failure, found by the reads or by the check of the file's state at the
//   end, as on the other systems.
// - No signals: a write to a broken pipe or past a size limit fails and is
//   reported like any other failed write.  An interruption is the host's: it
//   ends the program where it stands (node, for one, ends with the status a
//   shell shows for Ctrl-C, 130), and ~new.s19 is left as far as it was
//   written, as after an interruption on the other systems.
// - No locks: a second run writing ~new.s19 in the same folder at the same
//   time is not refused; the two runs' outputs then mix, and the file holds
//   neither.  The web page runs each conversion in a folder of its own in
//   memory, where no second run can meet it.
#include "os.h"
#include "os_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// WASI gives a program no working folder of its own: the C library starts
// in "/".  The host that runs tavorin.wasm from a shell (tests/wasi_run.mjs)
// opens the root to it and names the shell's folder in PWD, and names given
// relative to it then mean what they mean to a native tavorin.  Without PWD
// (the web page) the program stays in "/", the folder it is given.
void OsStart(void)
{
    const char *folder = getenv("PWD");
    if (folder && folder[0] == '/') chdir(folder);
}

// main's arguments are the bytes as given.
void OsArguments(int *, char ***) {}

// O_NONBLOCK keeps the open of a FIFO from waiting for the other end (the
// host's open blocks the whole program).  Reads and writes of a regular file
// never wait, so there the flag changes nothing and stays: the web page's
// in-memory files cannot clear it.

OsFile OsOpenInput(const char *name, OsFileState *state)
{
    int f = open(name, O_RDONLY | O_NONBLOCK);
    if (f < 0) return OS_NO_FILE;
    struct stat st;
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(f);
        return OS_NO_FILE;
    }
    OsStateFromStat(&st, state);
    return f;
}

// No mapping: the text streams read by position.
int OsMapsFiles(void) { return 0; }
long OsPageSize(void) { return 65536; }   // WebAssembly's page
const unsigned char *OsMap(OsFile, OsOffset, long) { return 0; }
void OsUnmap(void) {}
int OsMapLost(void) { return 0; }

OsFile OsOpenOutput(const char *name, const OsFileState *keep)
{
    // Opened without truncation, so that the file is compared with the input
    // before it is emptied; an empty file is left as it is.  A FIFO without
    // a reader fails to open; one with a reader, or a device, is written
    // with the flag cleared, so that a write waits instead of failing.
    int f = open(name, O_WRONLY | O_CREAT | O_NONBLOCK, 0666);
    if (f < 0) return OS_NO_FILE;
    struct stat mine;
    if (fstat(f, &mine) != 0 || (keep && OsSameFile(&mine, keep)) ||
        (S_ISREG(mine.st_mode) && mine.st_size > 0 && ftruncate(f, 0) != 0) ||
        (!S_ISREG(mine.st_mode) && fcntl(f, F_SETFL, 0) != 0)) {
        close(f);
        return OS_NO_FILE;
    }
    return f;
}
