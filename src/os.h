// The operating system's calls, as the text streams need them: open a file,
// read a range of it by position or map it, write, close, and tell which file
// it is.  One implementation a system, chosen by the build: os_posix.cpp and
// os_windows.cpp.  Nothing here knows of lines or streams.
#ifndef TAVORIN_OS_H
#define TAVORIN_OS_H

#include <stdint.h>

typedef long long OsOffset;   // a byte offset in a file
typedef intptr_t OsFile;      // a descriptor or a handle
const OsFile OS_NO_FILE = -1;

// Which file an open file is (volume and index), and its size, time of last
// change and time of last status change as they were when asked.  A writer
// can set the time of last change back (cp -p, touch -r, rsync -t); the
// system sets the status-change time itself, to the time of any change.
struct OsFileState {
    unsigned long long volume, index;
    OsOffset size;
    unsigned long long modified;   // in the system's own units
    unsigned long long changed;    // the same
};

// Readies the process before it opens or writes anything: a write to a
// broken pipe or past the file-size limit fails instead of ending it, and an
// interruption ends it with the status a Unix shell shows for one, 130 (on
// Windows Ctrl-C, Ctrl-Break and closing the console end it so; elsewhere
// SIGINT keeps its default action, which the shell reports as 130).
void OsStart(void);

// The program's arguments as UTF-8.  Where the C runtime hands main its
// arguments in another encoding (Windows: the ANSI code page, in which a
// letter outside it becomes a look-alike or '?'), they are read again from
// the system's own command line into fixed buffers, split by the C
// runtime's rules; elsewhere argc and argv stay as they are.
void OsArguments(int *argc, char ***argv);

// File names are UTF-8, as OsArguments gives them.  On Windows a name of any
// length opens.

// Opens an existing regular file for reading and tells its state.  Anything
// else (a directory, a pipe, a device) is refused.  On Windows no other
// process may write the file while it is open, and a file another process
// holds open for writing is refused.  OS_NO_FILE on failure.
OsFile OsOpenInput(const char *name, OsFileState *state);
// The state of an open file now; 0 on success.
int OsStateOf(OsFile f, OsFileState *state);
// Reads up to n bytes at offset pos: the count, 0 at the end, -1 on failure.
long OsReadAt(OsFile f, unsigned char *buf, long n, OsOffset pos);

// Mapping, where the system maps files (OsMapsFiles).  One mapping at a time:
// OsMap replaces the one before and returns where byte `start` of the file
// lies in memory, or 0 on failure.  Pages that the file loses while mapped
// read as zeros, and OsMapLost tells of them (once).
// In a test build (TAVORIN_GUARD_PAGES) a page that cannot be read stands
// right before and right after the mapped pages, so that a read outside them
// faults.
int OsMapsFiles(void);
long OsPageSize(void);
const unsigned char *OsMap(OsFile f, OsOffset start, long length);
void OsUnmap(void);
int OsMapLost(void);

// Opens a file for writing, creating it or emptying it, and holds it against
// a second writer of this kind until it is closed.  Refuses, before it
// changes anything, the file that `keep` describes, and a file another
// process holds.  OS_NO_FILE on failure.
OsFile OsOpenOutput(const char *name, const OsFileState *keep);
// Writes up to n bytes: the count written, or -1.
long OsWrite(OsFile f, const char *buf, long n);
// Writes UTF-8 text meant to be read: to a console as the characters it
// encodes, anywhere else as its bytes, like OsWrite.  n must end at the end
// of a character.  The count written, or -1.
long OsWriteText(OsFile f, const char *text, long n);
int OsClose(OsFile f);   // 0 on success

// Standard output and standard error.  No file this layer opens takes
// their place when they are closed: writes to them then fail.
OsFile OsStdout(void);
OsFile OsStderr(void);
// Whether f is a regular file (on Windows a disk file) and the very file
// that `state` describes.
int OsIsFile(OsFile f, const OsFileState *state);

#endif
