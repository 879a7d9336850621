// A stand-in for tavorin-check.exe in tests/windows_sort.sh, as
// check_stand_in.sh is on POSIX: `windows_check_stand_in FILE`, status 0
// without errors, 1 with one, 2 for no file or one that cannot be read; one
// line a finding on standard output, FILE:LINE: error|warning: TEXT [CODE].
// Errors: a line that does not begin with S; warnings: blanks after a record.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 2) return 2;
    std::FILE *file = std::fopen(argv[1], "rb");
    if (!file) {
        std::printf("%s: error: cannot read the file [unreadable]\n", argv[1]);
        return 2;
    }
    char line[512];
    int number = 0, errors = 0;
    while (std::fgets(line, sizeof line, file)) {
        number++;
        size_t length = std::strcspn(line, "\r\n");
        if (line[0] != 'S') {
            std::printf("%s:%d: error: not an S-record [not-a-record]\n", argv[1], number);
            errors++;
        } else if (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) {
            std::printf("%s:%d: warning: blanks after the record [trailing-blanks]\n", argv[1], number);
        }
    }
    std::fclose(file);
    return errors > 0 ? 1 : 0;
}
