// The system's calls on Windows: handles, ReadFile at an offset, and the
// wide (UTF-16) forms of the calls that take or give names.  Files are read,
// not mapped: a mapped file that shrinks would raise an exception that the
// program has no way to turn into a read error.
//
// The rest of the program works on UTF-8: the command line is read as
// UTF-16 and turned into UTF-8 (OsArguments), and names are turned back into
// UTF-16 where a file opens.  A name holding half of a surrogate pair, which
// Windows allows, goes through as the three bytes UTF-8 would give that code
// unit alone, so every name comes back as it was.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string.h>
#include <wchar.h>

#include "os.h"

static HANDLE Handle(OsFile f) { return (HANDLE)f; }

// ---- UTF-16 and UTF-8 -------------------------------------------------------

// Writes the n code units at w as UTF-8 to out, which has room for 3 bytes a
// unit; returns the number of bytes.
static long ToUtf8(const wchar_t *w, long n, char *out)
{
    long k = 0;
    for (long i = 0; i < n; i++) {
        unsigned long c = (unsigned short)w[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && (unsigned short)w[i + 1] >= 0xDC00 && (unsigned short)w[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((unsigned short)w[++i] - 0xDC00);
            out[k++] = (char)(0xF0 | c >> 18);
            out[k++] = (char)(0x80 | (c >> 12 & 0x3F));
            out[k++] = (char)(0x80 | (c >> 6 & 0x3F));
        } else if (c >= 0x800) {
            out[k++] = (char)(0xE0 | c >> 12);
            out[k++] = (char)(0x80 | (c >> 6 & 0x3F));
        } else if (c >= 0x80) {
            out[k++] = (char)(0xC0 | c >> 6);
        } else {
            out[k++] = (char)c;
            continue;
        }
        out[k++] = (char)(0x80 | (c & 0x3F));
    }
    return k;
}

static int Follows(const unsigned char *s, long n, long i) { return i < n && (s[i] & 0xC0) == 0x80; }

// Reads the UTF-8 character at s[0], of the n bytes there, into one or two
// code units at out; returns how many bytes it took.  A byte that begins no
// character becomes U+FFFD.
static long FromUtf8(const unsigned char *s, long n, wchar_t *out, int *units)
{
    unsigned long c = s[0];
    long len = 1;
    if (c >= 0xC2 && c <= 0xDF && Follows(s, n, 1)) {
        c = (c & 0x1F) << 6 | (s[1] & 0x3F);
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && Follows(s, n, 1) && Follows(s, n, 2) && (c > 0xE0 || s[1] >= 0xA0)) {
        c = (c & 0x0F) << 12 | (unsigned long)(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
        len = 3;
    } else if (c >= 0xF0 && c <= 0xF4 && Follows(s, n, 1) && Follows(s, n, 2) && Follows(s, n, 3) && (c > 0xF0 || s[1] >= 0x90) &&
               (c < 0xF4 || s[1] < 0x90)) {
        c = (c & 0x07) << 18 | (unsigned long)(s[1] & 0x3F) << 12 | (unsigned long)(s[2] & 0x3F) << 6 | (s[3] & 0x3F);
        out[0] = (wchar_t)(0xD800 + ((c - 0x10000) >> 10));
        out[1] = (wchar_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        *units = 2;
        return 4;
    } else if (c >= 0x80) {
        c = 0xFFFD;
    }
    out[0] = (wchar_t)c;
    *units = 1;
    return len;
}

// ---- the process ------------------------------------------------------------

// An interruption ends the run at once with status 130, the status a Unix
// shell shows for an interrupted program: not 0, which a batch file would
// take for success, nor the system's own 0xC000013A, a negative status that
// `if errorlevel 1` does not catch.  What was written of ~new.s19 stays.
static BOOL WINAPI Interrupted(DWORD)
{
    TerminateProcess(GetCurrentProcess(), 130);
    return TRUE;
}

// No dialog box for a drive that is not ready: the open fails instead.  A
// process started with Ctrl-C ignored keeps ignoring it.
void OsStart(void)
{
    SetErrorMode(SEM_FAILCRITICALERRORS);
    SetConsoleCtrlHandler(Interrupted, TRUE);
}

// The longest command line and the longest path Windows has, in code units.
static const long kLineMax = 32767, kPathMax = 32767;

// The command line in UTF-8, split in place into the arguments; each
// argument but the first takes at least two units of the line.
static char arg_text[3 * kLineMax + 1];
static char *arg_list[kLineMax / 2 + 3];

// Splits the command line as the C runtime does: arguments are parted by
// spaces and tabs outside double quotes; the program's name (the first) ends
// at the first space or tab outside quotes and drops its quotes; in the others,
// 2n backslashes and a quote give n backslashes and the quote opens or closes
// a quoted part, 2n+1 backslashes and a quote give n backslashes and a quote,
// two quotes inside a quoted part give one, and other backslashes stay.
void OsArguments(int *argc, char ***argv)
{
    const wchar_t *line = GetCommandLineW();
    long n = (long)wcslen(line);
    if (n > kLineMax) n = kLineMax;
    char *p = arg_text;
    p[ToUtf8(line, n, p)] = 0;
    char *out = p;
    int count = 0;

    arg_list[count++] = out;
    int quoted = 0;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); p++) {
        if (*p == '"')
            quoted = !quoted;
        else
            *out++ = *p;
    }
    if (*p) p++;
    *out++ = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p) break;
        arg_list[count++] = out;
        for (;;) {
            long slashes = 0;
            while (*p == '\\') {
                p++;
                slashes++;
            }
            int copy = 1;
            if (*p == '"') {
                if (slashes % 2 == 0) {
                    if (quoted && p[1] == '"')
                        p++;
                    else {
                        copy = 0;
                        quoted = !quoted;
                    }
                }
                slashes /= 2;
            }
            while (slashes-- > 0) *out++ = '\\';
            if (!*p || (!quoted && (*p == ' ' || *p == '\t'))) break;
            if (copy) *out++ = *p;
            p++;
        }
        // The terminating NUL may land where the space after the argument
        // was: step over the space first.
        if (*p) p++;
        *out++ = 0;
    }
    arg_list[count] = 0;
    *argc = count;
    *argv = arg_list;
}

// ---- files ------------------------------------------------------------------

// The name as given, in UTF-16, and its full path behind room for the
// prefix \\?\UNC\ (8 units).
static wchar_t wide_name[kPathMax + 1];
static wchar_t full_path[8 + kPathMax + 1];

// The name's full path in the \\?\ form, which opens a file whatever the
// length of its path: relative names, "." and "..", forward slashes and
// trailing dots are resolved first, the way Windows resolves a plain name.
// A name in the \\?\ form already is taken as it is, and so is a device
// (\\.\ and the names NUL, CON, COM1 ...).  0 when the name does not fit.
static const wchar_t *FullPath(const char *name)
{
    const unsigned char *s = (const unsigned char *)name;
    long n = (long)strlen(name), k = 0;
    for (long i = 0; i < n;) {
        if (k + 2 > kPathMax) return 0;
        int units;
        i += FromUtf8(s + i, n - i, wide_name + k, &units);
        k += units;
    }
    wide_name[k] = 0;
    if (k >= 4 && wcsncmp(wide_name, L"\\\\?\\", 4) == 0) return wide_name;
    // The room given is kPathMax units, not one more: wine reads a drive's
    // own current folder (for a name such as C:x.s19) into a buffer whose
    // size in bytes it keeps in 16 bits, and 32768 units would leave it
    // none.  The answer is the length without the terminating NUL when the
    // path fits, or the room it needs with the NUL when it does not.
    wchar_t *p = full_path + 8;
    DWORD len = GetFullPathNameW(wide_name, (DWORD)kPathMax, p, NULL);
    if (len == 0 || len >= (DWORD)kPathMax) return 0;
    if (p[0] == '\\' && p[1] == '\\') {
        if ((p[2] == '?' || p[2] == '.') && p[3] == '\\') return p;
        // \\server\share\... becomes \\?\UNC\server\share\...
        memcpy(p - 6, L"\\\\?\\UNC\\", 8 * sizeof(wchar_t));
        return p - 6;
    }
    memcpy(p - 4, L"\\\\?\\", 4 * sizeof(wchar_t));
    return p - 4;
}

int OsStateOf(OsFile f, OsFileState *state)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle(f), &info)) return 1;
    state->volume = info.dwVolumeSerialNumber;
    state->index = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    state->size = (OsOffset)((unsigned long long)info.nFileSizeHigh << 32 | info.nFileSizeLow);
    state->modified = (unsigned long long)info.ftLastWriteTime.dwHighDateTime << 32 | info.ftLastWriteTime.dwLowDateTime;
    // The status-change time; where the file system has none, 0 each time.
    FILE_BASIC_INFO basic;
    state->changed = GetFileInformationByHandleEx(Handle(f), FileBasicInfo, &basic, sizeof basic)
                         ? (unsigned long long)basic.ChangeTime.QuadPart
                         : 0;
    return 0;
}

OsFile OsOpenInput(const char *name, OsFileState *state)
{
    // Others may read the input, rename it or delete it, but not write it:
    // a rewrite of the same size within one tick of the file system's clock
    // would not show in the file's state.  A process that holds it open for
    // writing makes the open fail.
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; pipes,
    // consoles and devices open but are not disk files.
    const wchar_t *path = FullPath(name);
    if (!path) return OS_NO_FILE;
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           NULL);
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
long OsPageSize(void)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return (long)info.dwPageSize;
}
const unsigned char *OsMap(OsFile, OsOffset, long) { return 0; }
void OsUnmap(void) {}
int OsMapLost(void) { return 0; }

// Others may read the output while it is written, but not write it: a second
// run in the same folder fails to open it instead of emptying it.
OsFile OsOpenOutput(const char *name, const OsFileState *keep)
{
    const wchar_t *path = FullPath(name);
    if (!path) return OS_NO_FILE;
    HANDLE f = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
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

// A console takes characters, not bytes: the text goes to it as UTF-16, a
// piece at a time.  Anything else (a file, a pipe) gets the UTF-8 bytes.
long OsWriteText(OsFile f, const char *text, long n)
{
    DWORD mode;
    if (!GetConsoleMode(Handle(f), &mode)) return OsWrite(f, text, n);
    static wchar_t piece[1024];
    const unsigned char *s = (const unsigned char *)text;
    long done = 0;
    while (done < n) {
        DWORD k = 0;
        while (done < n && k + 2 <= sizeof piece / sizeof piece[0]) {
            int units;
            done += FromUtf8(s + done, n - done, piece + k, &units);
            k += (DWORD)units;
        }
        for (DWORD at = 0; at < k;) {
            DWORD put = 0;
            if (!WriteConsoleW(Handle(f), piece + at, k - at, &put, NULL) || put == 0) return -1;
            at += put;
        }
    }
    return n;
}

int OsClose(OsFile f) { return CloseHandle(Handle(f)) ? 0 : 1; }

OsFile OsStdout(void) { return (OsFile)GetStdHandle(STD_OUTPUT_HANDLE); }
OsFile OsStderr(void) { return (OsFile)GetStdHandle(STD_ERROR_HANDLE); }

int OsIsFile(OsFile f, const OsFileState *state)
{
    OsFileState now;
    return GetFileType(Handle(f)) == FILE_TYPE_DISK && OsStateOf(f, &now) == 0 && now.volume == state->volume &&
           now.index == state->index;
}
