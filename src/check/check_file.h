// One file checked: read line by line through tavorin's own text stream,
// each read going to the model of tavorin's verdict and each whole line to
// the record checks; then the overlaps, the diagnostics in line order and
// the file's summary line.
#ifndef TAVORIN_CHECK_CHECK_FILE_H
#define TAVORIN_CHECK_CHECK_FILE_H

// The file's status: 0 without errors, 1 with, 2 when it could not be read.
int CheckFile(const char *name);
// tavorin's verdict on the file checked last, as the model found it: 2 when
// tavorin rejects it, 0 when it converts it, -1 when it could not be read.
int CheckedVerdict(void);

#endif
