// The checks of each record line on its own bytes ([record], [hex],
// [byte-count], [checksum]) and against the records before it ([count],
// [after-termination], [order], [address-width], [boundary]); the data
// records go on to the overlap check.
#ifndef TAVORIN_CHECK_RECORD_CHECKS_H
#define TAVORIN_CHECK_RECORD_CHECKS_H

#include "../textio.h"

struct FileTally {
    unsigned long long lines;
    unsigned long long by_type[10];         // records S0 to S9
    unsigned long long other;               // lines that are no record
    unsigned long long data;                // data records (S1, S2, S3)
    unsigned long long loaded;              // data records with data
    unsigned long long low, high;           // the data's addresses, first and last byte
    int widths;                             // bits 1, 2, 3: S1, S2, S3 seen
    unsigned long long termination;         // the line of the first termination record, or 0
    unsigned long long after;               // data records after it
    unsigned long long after_line;          // the first of them
    unsigned long long after_termination;   // the termination record they follow
    unsigned long long out_of_order;        // data records below the one before them
    unsigned long long order_line;          // the first of them
    unsigned previous_address;
};

// One whole line: its characters (carriage returns dropped, no line feed),
// its number, and where it starts in the input; `read_length` is its
// length as one read gave it, 0 for a line of more than one read.
struct RecordLine {
    const char *text;
    unsigned long long length;
    unsigned long long line;
    TextPos pos;
    int read_length;
};

void TallyStart(FileTally *tally);
// A character's value as a hex digit (either case), or -1.
int HexValue(char c);
// --boundary N (0: none).
void RecordChecksBoundary(unsigned long long boundary);
// Checks one line.  `termination` is the line of the termination record
// tavorin stops at, or 0 while none has been read.
void CheckRecord(FileTally *tally, const RecordLine *line, unsigned long long termination);
// The file's checks that need all of it: after the termination record, order.
void TallyEnd(FileTally *tally);

#endif
