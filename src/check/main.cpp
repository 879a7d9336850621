// tavorin-check FILE...: tells, line by line, why tavorin rejects a file
// and what in it a flash loader would trip on.  It reads each file as
// tavorin does and writes nothing but its report.
#include "../textio.h"
#include "check_file.h"
#include "diagnostics.h"
#include "output.h"
#include "record_checks.h"

#include <string.h>

static const char help
    [] = "usage: tavorin-check [--strict] [--boundary N] FILE...\n"
         "\n"
         "Checks Motorola S-record files, of any size and line length, and reports\n"
         "in line order, one a line:  FILE:LINE: error|warning|note: TEXT [CODE]\n"
         "then one summary line a file.\n"
         "\n"
         "  [tavorin]            error: why tavorin rejects the file, at the line where it does\n"
         "  [record] [hex] [byte-count] [checksum]\n"
         "                       error: a line that is no record, or disagrees with its own bytes\n"
         "  [overlap]            error: bytes loaded twice with different data\n"
         "  [overlap-same]       warning: bytes loaded twice with the same data\n"
         "  [count]              warning: an S5/S6 count that differs from the data records before it\n"
         "  [after-termination]  warning: data records after the termination record\n"
         "  [boundary]           warning: a record's data across an N-byte boundary (--boundary N)\n"
         "  [order] [address-width]\n"
         "                       note: data out of address order, S1/S2/S3 mixed\n"
         "\n"
         "  --strict        warnings count as errors\n"
         "  --boundary N    warn of data across N-byte boundaries (N decimal or 0x hex)\n"
         "  --help          this text\n"
         "\n"
         "Exit status: 0 no file has an error; 1 one has; 2 a usage error or a file\n"
         "that cannot be read.\n";

static int UsageError(const char *what, const char *argument)
{
    ErrorPut("tavorin-check: ");
    ErrorPut(what);
    if (argument) {
        ErrorPut(": ");
        ErrorPut(argument);
    }
    ErrorPut("\nTry 'tavorin-check --help'.\n");
    return 2;
}

// A positive number, decimal or 0x hex; 0 when it is none or too large.
static unsigned long long ParseSize(const char *text)
{
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (!*text) return 0;
    unsigned long long value = 0;
    for (; *text; text++) {
        int digit;
        char c = *text;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        if (value > (0xFFFFFFFFULL + 1) / (unsigned)base) return 0;
        value = value * (unsigned)base + (unsigned)digit;
    }
    // A boundary beyond the 32-bit address space would never be crossed.
    return value <= 0x100000000ULL ? value : 0;
}

int main(int argc, char *argv[])
{
    TextStart();
    TextArguments(&argc, &argv);
    int strict = 0, files = 0, first_file = argc, options_end = 0;
    unsigned long long boundary = 0;
    // The options first, wherever they stand (until "--"): the files are
    // checked after.
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (options_end || arg[0] != '-' || arg[1] == 0) {
            files++;
            if (first_file == argc) first_file = i;
        } else if (strcmp(arg, "--") == 0) {
            options_end = 1;
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            OutText(help);
            OutFlush();
            return 0;
        } else if (strcmp(arg, "--strict") == 0) {
            strict = 1;
        } else if (strcmp(arg, "--boundary") == 0 || strncmp(arg, "--boundary=", 11) == 0) {
            const char *value = arg[10] == '=' ? arg + 11 : (i + 1 < argc ? argv[++i] : 0);
            if (!value) return UsageError("--boundary needs a number of bytes", 0);
            boundary = ParseSize(value);
            if (!boundary) return UsageError("--boundary takes a number of bytes from 1 to 0x100000000, not", value);
        } else {
            return UsageError("unknown option", arg);
        }
    }
    if (!files) return UsageError("no file to check", 0);
    DiagnosticsStrict(strict);
    RecordChecksBoundary(boundary);
    int status = 0;
    options_end = 0;
    for (int i = first_file; i < argc; i++) {
        const char *arg = argv[i];
        if (!options_end && arg[0] == '-' && arg[1] != 0) {
            if (strcmp(arg, "--") == 0) options_end = 1;
            if (strcmp(arg, "--boundary") == 0) i++;
            continue;
        }
        int file_status = CheckFile(arg);
        if (file_status > status) status = file_status;
    }
    OutFlush();
    return status;
}
