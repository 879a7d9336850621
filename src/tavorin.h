// The program's state and its entry, for tavorin.cpp and for the fuzzer
// (fuzz/fuzz_convert.cpp), which runs the program once an input in one
// process and so must start each run from the state a fresh process has.
#ifndef TAVORIN_TAVORIN_H
#define TAVORIN_TAVORIN_H

#include "keysort.h"
#include "records.h"
#include "textio.h"

enum { LINE_BUFFER = TEXT_LINE_BUFFER };

extern TextIn *fin;
extern TextOut *fout;
// Record k's address key and the position of its line in the input.
extern char faddr[RECORD_MAX][KEY_SIZE];
extern TextPos filepos[RECORD_MAX];
// How many bytes each record's line takes in the input, its line feed and
// any carriage returns included (STORED_BYTES_MANY for that many or more),
// so that the output pass knows where it ends.
extern unsigned char filebytes[RECORD_MAX];
// The length of each record's line as the scan read it, which lets the
// output pass take the line again without looking for its end.
extern unsigned char filelen[RECORD_MAX];
// The records stored so far.
extern unsigned short loopcount;
// The termination record, once the scan has read it, and the type of the
// line read last.
extern char srbuf[LINE_BUFFER];
extern char stype;

// The whole run, which main is: the command line as main has it, and the
// exit status.
int TavorinMain(int argc, char *argv[]);

#endif
