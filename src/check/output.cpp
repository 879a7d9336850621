#include "output.h"

#include <string.h>

#include "../os.h"

// The report is written a buffer at a time, as tavorin's output is: the
// build's TAVORIN_OUTPUT_BUFFER (small in the test builds, so that their
// reports cross its edge), textio.cpp's default without it.
#ifndef TAVORIN_OUTPUT_BUFFER
#define TAVORIN_OUTPUT_BUFFER 65536
#endif

static char out_buffer[TAVORIN_OUTPUT_BUFFER];
static size_t out_used;
// The end of the last whole line in the buffer: only whole lines are
// written, so that a console gets whole characters.
static size_t out_line_end;

static void WriteAll(OsFile f, const char *text, size_t n)
{
    while (n > 0) {
        long chunk = n > 1 << 30 ? 1L << 30 : (long)n;
        long written = OsWriteText(f, text, chunk);
        // A report nobody reads (a closed channel, a broken pipe) is lost;
        // the status still tells.
        if (written <= 0) return;
        text += written;
        n -= (size_t)written;
    }
}

static void WriteLines(void)
{
    WriteAll(OsStdout(), out_buffer, out_line_end);
    memmove(out_buffer, out_buffer + out_line_end, out_used - out_line_end);
    out_used -= out_line_end;
    out_line_end = 0;
}

void OutPut(const char *text, size_t n)
{
    while (n > 0) {
        if (out_used == sizeof out_buffer) {
            // A line longer than the buffer goes out in pieces.
            if (out_line_end == 0) out_line_end = out_used;
            WriteLines();
        }
        size_t take = sizeof out_buffer - out_used;
        if (take > n) take = n;
        memcpy(out_buffer + out_used, text, take);
        for (size_t i = take; i > 0; i--) {
            if (text[i - 1] == '\n') {
                out_line_end = out_used + i;
                break;
            }
        }
        out_used += take;
        text += take;
        n -= take;
    }
}

void OutText(const char *text) { OutPut(text, strlen(text)); }

size_t FormatNumber(char *to, unsigned long long value)
{
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    for (size_t i = 0; i < n; i++) to[i] = digits[n - 1 - i];
    return n;
}

size_t FormatHex(char *to, unsigned long long value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    int n = 1;
    while (n < 16 && (n < digits || value >> (4 * n))) n++;
    to[0] = '0';
    to[1] = 'x';
    for (int i = 0; i < n; i++) to[2 + i] = hex[(value >> (4 * (n - 1 - i))) & 15];
    return (size_t)n + 2;
}

void OutNumber(unsigned long long value)
{
    char text[24];
    OutPut(text, FormatNumber(text, value));
}

void OutHex(unsigned long long value, int digits)
{
    char text[24];
    OutPut(text, FormatHex(text, value, digits));
}

void OutFlush(void)
{
    out_line_end = out_used;
    WriteLines();
}

void ErrorPut(const char *text) { WriteAll(OsStderr(), text, strlen(text)); }
