// A stand-in for tavorin.exe in tests/windows.sh: ends as a Windows program
// does when Ctrl-C meets no handler of its own, with 0xC000013A, which
// cmd.exe shows as the negative %errorlevel% -1073741510.
int main() { return (int)0xC000013Au; }
