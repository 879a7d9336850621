// A stand-in for tavorin-check in the page's tests (tests/page.mjs): run as
// "tavorin-check FILE", it prints fixed lines in the check's form,
// "FILE:LINE: error|warning|note: TEXT [CODE]", then its summary line.  A
// file whose first byte is 'S' draws a warning and status 0; any other an
// error and status 1; no file, status 2.
#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: tavorin-check FILE\n", stderr);
        return 2;
    }
    FILE *file = fopen(argv[1], "rb");
    if (!file) {
        printf("%s: error: cannot read the file [unreadable]\n", argv[1]);
        return 2;
    }
    int first = fgetc(file);
    fclose(file);
    if (first == 'S') {
        printf("%s:1: warning: stand-in warning on the first line [stand-in-warning]\n", argv[1]);
        printf("%s:1: note: stand-in note [stand-in-note]\n", argv[1]);
        printf("%s: 0 errors, 1 warning\n", argv[1]);
        return 0;
    }
    printf("%s:1: error: the first line is no S-record [stand-in-error]\n", argv[1]);
    printf("%s: 1 error, 0 warnings\n", argv[1]);
    return 1;
}
