// What tavorin-check writes: its report on standard output, buffered and
// written in whole lines, and its usage errors on standard error.
#ifndef TAVORIN_CHECK_OUTPUT_H
#define TAVORIN_CHECK_OUTPUT_H

#include <stddef.h>

void OutPut(const char *text, size_t n);
void OutText(const char *text);
void OutNumber(unsigned long long value);
// "0x" and the value in upper-case hex, at least `digits` digits.
void OutHex(unsigned long long value, int digits);
void OutFlush(void);
// A whole message on standard error, unbuffered.
void ErrorPut(const char *text);

// The same formatting into a caller's buffer of at least 24 bytes: the
// characters written, without a NUL.
size_t FormatNumber(char *to, unsigned long long value);
size_t FormatHex(char *to, unsigned long long value, int digits);

#endif
