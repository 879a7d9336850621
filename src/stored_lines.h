// The stored lines: the record lines the scan left in the input, read again
// by the output pass in the order it writes them.  It takes each where the
// input's window holds it, and reads the others by position into a buffer
// of its own, the window staying as it is: exactly the lines it takes next
// that follow each other in the file, so that each byte of a stored line
// outside the window is brought in once.  It stands on the text streams
// (textio.h).
#ifndef TAVORIN_STORED_LINES_H
#define TAVORIN_STORED_LINES_H

#include "textio.h"

// Where the stored lines lie, by record number: line k starts at pos[k]
// and takes bytes[k] bytes, its line feed the last (STORED_BYTES_MANY for
// that many or more: carriage returns inside, where the end is not known),
// and the scan gave it length[k] characters.  The output pass takes `count`
// lines, the line of record taken(i) i-th.
enum { STORED_BYTES_MANY = 255 };
struct StoredLines {
    const TextPos *pos;
    const unsigned char *bytes;
    const unsigned char *length;
    int count;
    unsigned (*taken)(unsigned i);
};

// Tells the input, before the scan reads on, that the stored lines start at
// `first`, and forgets what a run before (of the fuzzer) read.
void StoredLinesFrom(TextIn *in, TextPos first);
// Reads again the line the output pass takes i-th, record k's (taken(i)), as
// TextGetLine read it: its characters and TEXT_LF, or another outcome when
// the bytes are no longer a line of that length or reading failed.  The
// characters stay valid until the next call.
void StoredLineAt(TextIn *in, const StoredLines *lines, int i, int k, TextLine *line);
// Right after StoredLineAt gave record k - 1's line: writes, as they are,
// the lines of records k, k + 1 and on (at most `most`) while each starts
// where the one before ends, lies in the bytes in memory that line lies in,
// ends in CR LF after its characters, and `as_read(characters, length)`
// says it may go out as it was read; returns how many.  They go out in one
// copy.
int StoredLinesCopy(TextOut *out, const StoredLines *lines, int k, int most, int (*as_read)(const char *text, int length));

#endif
