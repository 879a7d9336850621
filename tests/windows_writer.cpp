// A second Windows program that wants to write a file, for tests/windows.sh
// (under wine, which keeps the share modes of every wine process):
//   windows_writer FILE
// opens FILE for writing, sharing it with every other use, and says "open";
// waits until its standard input ends; appends a line and exits with 0.
// When the open fails it says "refused" and exits with 1.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

static void Say(const char *text, DWORD n)
{
    DWORD put;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, n, &put, NULL);
}

int main(int argc, char *argv[])
{
    if (argc != 2) return 2;
    HANDLE f = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) {
        Say("refused\n", 8);
        return 1;
    }
    Say("open\n", 5);
    char buf[64];
    DWORD got;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &got, NULL) && got > 0) {
    }
    DWORD put;
    SetFilePointer(f, 0, NULL, FILE_END);
    int ok = WriteFile(f, "S1050200AABB93\r\n", 16, &put, NULL) && put == 16;
    CloseHandle(f);
    return ok ? 0 : 3;
}
