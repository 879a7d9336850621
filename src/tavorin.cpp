// tavorin: rewrites a Motorola S-record file into ~new.s19 with the header
// records first, the other records in ascending address order, S2 records
// widened to S3, and the termination record last (S8 widened to S7).
//
// Memory is fixed: for each record only a 13-character key and the position
// of its line are kept; the lines are read again from the input, in key
// order, when the output is written.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "textio.h"

enum { RECORD_MAX = 5000, KEY_SIZE = 13, LINE_BUFFER = TEXT_READ_MAX + 3 };

// Scan results, and what a pass reports to main.
enum { PASS_OK = 0, PASS_IO_FAILED = 1, PASS_REJECTED = 2 };

// Key positions 0-7 hold the address, 8-11 the record number, 12 the NUL.
// A count record (S5, S6) has an empty address and this mark at position 1,
// so that it sorts after the data records it counts.
const char COUNT_MARK = '#';

static const char *input_name;
TextIn *fin;
TextOut *fout;
char faddr[RECORD_MAX][KEY_SIZE];
TextPos filepos[RECORD_MAX];
unsigned short loopcount;
char srbuf[LINE_BUFFER];
char stype;

const char *line_help =
    "\n\r"
    "Pelzarin S-Recored Conversion Utility - Version 3.0\n\r"
    "Written by the tavorin developers; free to use, copy and distribute.\n\r"
    "---------------------------------------------------------------\n\r"
    "\n\r"
    "This program sorts a Motorola S-Record file in ascending record address order\n\r"
    "then converts all S2 records to S3 type\n\r"
    " \n\r"
    "The output is written to a file named ~new.s19 \n\r"
    "\n\r"
    "usage:  TAVORIN file_name.s19\n\r"
    " \n\r"
    "In a batch file you can:\n\r"
    "   TAVORIN file_name.s19\n\r"
    "   del file_name.s19\n\r"
    "   ren ~new.s19 file_name.s19\n\r";

int OpenFile_I(const char *name)
{
    fin = TextOpenIn(name);
    if (fin) return 0;
    StdoutPut("\nCannot open input file: ");
    StdoutPut(name);
    return 1;
}

// The output must not be the input: opening it would empty the input.
int OpenFile_O(const char *name)
{
    fout = TextOpenOut(name, fin);
    if (fout) return 0;
    StdoutPut("\nCannot open output file: ");
    StdoutPut(name);
    return 1;
}

static void CloseInput(void)
{
    if (fin) TextCloseIn(fin);
    fin = 0;
}

static int ReadFailed(void)
{
    StdoutPut("\nCannot read input file: ");
    StdoutPut(input_name);
    CloseInput();
    return PASS_IO_FAILED;
}

// Reads one line into buf, clearing the rest of buf so that no text of an
// earlier line stays behind it.  *bad is set for a line that does not fit one
// read or that holds a NUL.  Returns the number of characters read.
static int ReadLine(char *buf, int *bad)
{
    int cut;
    int n = TextGetLine(fin, buf, &cut);
    *bad = 0;
    if (n > 0) {
        memset(buf + n, 0, LINE_BUFFER - n);
        *bad = cut || strlen(buf) != (size_t)n;
    }
    return n;
}

static int IsTermination(char type) { return type == '9' || type == '8' || type == '7'; }

// Fills key positions 0-7 from the record line; positions past the end of
// the line read as NUL, since ReadLine clears the buffer behind the line.
static void SetAddressKey(char *key, const char *line)
{
    switch (line[1]) {
    case '1':
        memset(key, '0', 4);
        memcpy(key + 4, line + 4, 4);
        break;
    case '2':
        memset(key, '0', 2);
        memcpy(key + 2, line + 4, 6);
        break;
    case '3':
        memcpy(key, line + 4, 8);
        break;
    case '5':
    case '6':
        key[1] = COUNT_MARK;
        break;
    default:
        break;
    }
}

static int ScanRecords(void)
{
    int bad;
    loopcount = 0;
    filepos[0] = TextTell(fin);
    ReadLine(srbuf, &bad);
    stype = srbuf[1];
    while (bad || !IsTermination(stype)) {
        if (TextError(fin)) return ReadFailed();
        if (loopcount == RECORD_MAX) {
            ConsolePut(" ERROR: S-Record is too large\n\r");
            CloseInput();
            return PASS_REJECTED;
        }
        if (srbuf[0] != 'S' || TextEof(fin) || bad) {
            ConsolePut(" ERROR: Invalid S-Record Format.\n\r");
            CloseInput();
            return PASS_REJECTED;
        }
        if (stype == '0') {
            TextPut(fout, srbuf);
        } else {
            SetAddressKey(faddr[loopcount], srbuf);
            snprintf(faddr[loopcount] + 8, 5, "%04d", loopcount);
            loopcount++;
        }
        if (loopcount < RECORD_MAX) filepos[loopcount] = TextTell(fin);
        ReadLine(srbuf, &bad);
        stype = srbuf[1];
    }
    if (TextError(fin)) return ReadFailed();
    return PASS_OK;
}

// Address parts (up to a NUL) compare by character code with the letters
// folded to upper case, so that hexadecimal written in either case sorts by
// value; equal addresses keep input order through the record number.
// Empty keys come first, then the data records, then the count records.
int sort_function(const void *a, const void *b)
{
    const unsigned char *x = (const unsigned char *)a;
    const unsigned char *y = (const unsigned char *)b;
    int rank_x = x[0] ? 1 : x[1] ? 2 : 0;
    int rank_y = y[0] ? 1 : y[1] ? 2 : 0;
    if (rank_x != rank_y) return rank_x - rank_y;
    for (int i = 0; i < 8; i++) {
        int cx = x[i] >= 'a' && x[i] <= 'z' ? x[i] - 'a' + 'A' : x[i];
        int cy = y[i] >= 'a' && y[i] <= 'z' ? y[i] - 'a' + 'A' : y[i];
        if (cx != cy) return cx - cy;
        if (cx == 0) break;
    }
    return memcmp(x + 8, y + 8, 4);
}

unsigned short tohex(unsigned short number)
{
    if (number >= '0' && number <= '9') return (unsigned short)(number - '0');
    if (number >= 'A' && number <= 'F') return (unsigned short)(number - 'A' + 10);
    return (unsigned short)(number - 'a' + 10);
}

unsigned char StrHexNum(const char *ptr)
{
    unsigned char high = (unsigned char)(tohex((unsigned char)ptr[0]) << 4);
    return (unsigned char)(high + tohex((unsigned char)ptr[1]));
}

// Characters before the line feed, or in all when the line has none.
static size_t BodyLength(const char *line)
{
    size_t len = strlen(line);
    return len > 0 && line[len - 1] == '\n' ? len - 1 : len;
}

// Rewrites an S2 or S8 line in place into its 32-bit form with the type
// character `type`: one more byte in the count, 00 in front of the address,
// and the checksum one less, so that a valid checksum stays valid.  A line
// with no room for a byte count is left as it is.
static void Widen(char *line, char *copy, char type)
{
    if (BodyLength(line) < 4) return;
    char newbuf[3];
    strcpy(copy, line);
    line[1] = type;
    unsigned char CurCount = (unsigned char)(StrHexNum(line + 2) + 1);
    snprintf(newbuf, sizeof newbuf, "%02X", CurCount);
    line[2] = newbuf[0];
    line[3] = newbuf[1];
    line[4] = '0';
    line[5] = '0';
    unsigned char count;
    for (count = 4; copy[count]; count++) line[count + 2] = copy[count];
    line[count + 2] = 0;
    char *checksum = line + BodyLength(line) - 2;
    snprintf(newbuf, sizeof newbuf, "%02X", (unsigned char)(StrHexNum(checksum) - 1));
    checksum[0] = newbuf[0];
    checksum[1] = newbuf[1];
}

static int WriteSorted(void)
{
    char srbuf2[LINE_BUFFER];
    char srbuf3[LINE_BUFFER];
    char check[KEY_SIZE];
    int bad;

    qsort(faddr, loopcount, KEY_SIZE, sort_function);
    if (loopcount > 0)
        TextPlanSpan(fin, filepos[0], filepos[loopcount - 1] + 2 * LINE_BUFFER);
    for (unsigned short lcnt = 0; lcnt < loopcount; lcnt++) {
        unsigned short fndx = (unsigned short)atoi(faddr[lcnt] + 8);
        TextSeek(fin, filepos[fndx]);
        int n = ReadLine(srbuf2, &bad);
        // The line must be the one the scan keyed; anything else means the
        // file changed under us or could not be read.
        memset(check, 0, sizeof check);
        SetAddressKey(check, srbuf2);
        if (TextError(fin) || n == 0 || bad || TextEof(fin) || srbuf2[0] != 'S' ||
            memcmp(check, faddr[lcnt], 8) != 0)
            return ReadFailed();
        if (srbuf2[1] == '2') Widen(srbuf2, srbuf3, '3');
        TextPut(fout, srbuf2);
    }
    if (srbuf[1] == '8') Widen(srbuf, srbuf2, '7');
    TextPut(fout, srbuf);
    return PASS_OK;
}

int main(int argc, char *argv[])
{
    if (argc < 2 || argv[1][0] == '?') {
        ConsolePut(line_help);
        ConsolePut("\n\r");
        return 2;
    }
    input_name = argv[1];
    if (OpenFile_I(input_name)) return 1;
    if (OpenFile_O("~new.s19")) {
        CloseInput();
        return 1;
    }
    int status = ScanRecords();
    if (status == PASS_OK) status = WriteSorted();
    if (TextCloseOut(fout)) {
        StdoutPut("\nCannot write output file: ~new.s19");
        if (status == PASS_OK) status = PASS_IO_FAILED;
    }
    fout = 0;
    CloseInput();
    return status;
}
