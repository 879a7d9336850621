// The diagnostics of one file: gathered as the checks find them (the
// overlaps only once the whole file is read), then written in line order as
//   FILE:LINE: error|warning|note: TEXT [CODE]
#ifndef TAVORIN_CHECK_DIAGNOSTICS_H
#define TAVORIN_CHECK_DIAGNOSTICS_H

#include <stddef.h>

enum Severity { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_NOTE };

// --strict: warnings are errors.
void DiagnosticsStrict(int strict);

// A diagnostic is begun, its text added piece by piece, and ended with its
// code.
void DiagBegin(unsigned long long line, Severity severity);
void DiagText(const char *text);
void DiagNumber(unsigned long long value);
void DiagHex(unsigned long long value, int digits);
// A character of the input as it can be shown: 'G', or NUL, or 0x80.
void DiagCharacter(char c);
void DiagEnd(const char *code);

// How many of each the file has so far (under --strict warnings are errors).
unsigned long long DiagErrors(void);
unsigned long long DiagWarnings(void);
unsigned long long DiagNotes(void);

// Writes the file's diagnostics, in line order (those of one line in the
// order found).
void DiagWrite(const char *file);
// Forgets them and their counts, for the next file.
void DiagReset(void);

#endif
