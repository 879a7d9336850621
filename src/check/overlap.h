// Bytes loaded twice: every data record's address, line and place in the
// input are kept (16 bytes a record), then swept in address order once the
// file is read; the data of the records that overlap is read back from the
// input then.  Bytes loaded again with other data are an [overlap] error,
// with the same data an [overlap-same] warning, told at the later line and
// naming the other.
#ifndef TAVORIN_CHECK_OVERLAP_H
#define TAVORIN_CHECK_OVERLAP_H

#include "../textio.h"

// The most data bytes one record holds: a byte count of 255 less a 2-byte
// address and the checksum.
enum { RECORD_DATA_MAX = 252 };

// A data record of line `line`: `length` bytes at `address`.  Its line was
// one read of `read_length` characters at `pos`; a line of more than one
// read (read_length 0) has its data kept instead.
void OverlapAdd(unsigned address, unsigned long long line, const unsigned char *data, int length, TextPos pos, int read_length);
// Sweeps the records added since the last sweep, reading the lines of those
// that overlap again from `in`, gives the diagnostics, and forgets them.
void OverlapSweep(TextIn *in);
// Forgets the records added, unswept.
void OverlapForget(void);

#endif
