// The system's calls on Windows: handles, ReadFile at an offset.  Files are
// read, not mapped: a mapped file that shrinks would raise an exception that
// the program has no way to turn into a read error.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string.h>

#include "os.h"

static HANDLE Handle(OsFile f) { return (HANDLE)f; }

// No dialog box for a drive that is not ready: the open fails instead.
void OsStart(void) { SetErrorMode(SEM_FAILCRITICALERRORS); }

int OsStateOf(OsFile f, OsFileState *state)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle(f), &info)) return 1;
    state->volume = info.dwVolumeSerialNumber;
    state->index = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    state->size = (OsOffset)((unsigned long long)info.nFileSizeHigh << 32 | info.nFileSizeLow);
    state->modified = (unsigned long long)info.ftLastWriteTime.dwHighDateTime << 32 | info.ftLastWriteTime.dwLowDateTime;
    return 0;
}

static const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OsFile OsOpenInput(const char *name, OsFileState *state)
{
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; pipes,
    // consoles and devices open but are not disk files.
    HANDLE f = CreateFileA(name, GENERIC_READ, kShareAll, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return OS_NO_FILE;
    if (GetFileType(f) != FILE_TYPE_DISK || OsStateOf((OsFile)f, state)) {
        CloseHandle(f);
        return OS_NO_FILE;
    }
    return (OsFile)f;
}

long OsReadAt(OsFile f, unsigned char *buf, long n, OsOffset pos)
{
    OVERLAPPED at;
    memset(&at, 0, sizeof at);
    at.Offset = (DWORD)((unsigned long long)pos & 0xFFFFFFFFu);
    at.OffsetHigh = (DWORD)((unsigned long long)pos >> 32);
    DWORD got = 0;
    if (!ReadFile(Handle(f), buf, (DWORD)n, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return (long)got;
}

int OsMapsFiles(void) { return 0; }
const unsigned char *OsMap(OsFile, OsOffset, long) { return 0; }
void OsUnmap(void) {}
int OsMapLost(void) { return 0; }

// Others may read the output while it is written, but not write it: a second
// run in the same folder fails to open it instead of emptying it.
OsFile OsOpenOutput(const char *name, const OsFileState *keep)
{
    HANDLE f = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return OS_NO_FILE;
    OsFileState mine;
    if (keep && (OsStateOf((OsFile)f, &mine) || (mine.volume == keep->volume && mine.index == keep->index))) {
        CloseHandle(f);
        return OS_NO_FILE;
    }
    if (GetFileType(f) == FILE_TYPE_DISK && !SetEndOfFile(f)) {
        CloseHandle(f);
        return OS_NO_FILE;
    }
    return (OsFile)f;
}

long OsWrite(OsFile f, const char *buf, long n)
{
    DWORD put = 0;
    if (!WriteFile(Handle(f), buf, (DWORD)n, &put, NULL)) return -1;
    return (long)put;
}

int OsClose(OsFile f) { return CloseHandle(Handle(f)) ? 0 : 1; }

OsFile OsStdout(void) { return (OsFile)GetStdHandle(STD_OUTPUT_HANDLE); }
OsFile OsStderr(void) { return (OsFile)GetStdHandle(STD_ERROR_HANDLE); }
