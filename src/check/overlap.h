// Bytes loaded twice: every data record's address, line and data are kept
// (24 bytes and its data a record), then swept in address order once the
// file is read.  Bytes loaded again with other data are an [overlap] error,
// with the same data an [overlap-same] warning, told at the later line and
// naming the other.
#ifndef TAVORIN_CHECK_OVERLAP_H
#define TAVORIN_CHECK_OVERLAP_H

// The most data bytes one record holds: a byte count of 255 less a 2-byte
// address and the checksum.
enum { RECORD_DATA_MAX = 252 };

void OverlapAdd(unsigned address, unsigned long long line, const unsigned char *data, int length);
// Sweeps the records added since the last sweep, gives the diagnostics, and
// forgets them.
void OverlapSweep(void);
// Forgets the records added, unswept.
void OverlapForget(void);

#endif
