// tavorin: rewrites a Motorola S-record file into ~new.s19 with the header
// records first, the other records in ascending address order, S2 records
// widened to S3, and the termination record last (S8 widened to S7).
//
// Memory is fixed: for each record only a 13-character key and the position
// of its line are kept; the lines are read again from the input, in key
// order, when the output is written.  What the scan decides about a line is
// records.h's, which tavorin-check shares; the keys' order and their sort
// are keysort.cpp's; the files are read and written through the text
// streams of textio.cpp.
#include "tavorin.h"

#include "stored_lines.h"

#include <string.h>

// Scan results, and what a pass reports to main.
enum { PASS_OK = 0, PASS_IO_FAILED = 1, PASS_REJECTED = 2 };

static const char *input_name;
TextIn *fin;
TextOut *fout;
char faddr[RECORD_MAX][KEY_SIZE];
TextPos filepos[RECORD_MAX];
unsigned char filebytes[RECORD_MAX];
unsigned char filelen[RECORD_MAX];
unsigned short loopcount;
char srbuf[LINE_BUFFER];
// The termination record as read.
static TextLine srline;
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

// A rejection stands only for the input as it was opened: a file changed
// during the run (truncated, say, so that its end reads as NULs) is a read
// failure instead.
static int Rejected(const char *message)
{
    if (TextChanged(fin)) return ReadFailed();
    ConsolePut(message);
    CloseInput();
    return PASS_REJECTED;
}

// The next record's number as "%04d" writes it, with the NUL: counted up
// as records are stored, rather than formatted anew for each.
static char record_number[5];

static void CountRecord(void)
{
    for (int i = 3; i >= 0 && ++record_number[i] > '9'; i--) record_number[i] = '0';
}

// The value as "%02X" writes it, without the NUL.
static void PutHex2(char *at, unsigned char value)
{
    static const char digits[] = "0123456789ABCDEF";
    at[0] = digits[value >> 4];
    at[1] = digits[value & 15];
}

// Stores the record at pos, whose line is `line` and begins with `head`,
// under the next number.
static void StoreRecord(const TextLine *line, const char *head, TextPos pos)
{
    if (loopcount == 0) StoredLinesFrom(fin, pos);
    filepos[loopcount] = pos;
    TextPos bytes = TextTell(fin) - pos;
    filebytes[loopcount] = (unsigned char)(bytes < STORED_BYTES_MANY ? bytes : (TextPos)STORED_BYTES_MANY);
    filelen[loopcount] = (unsigned char)line->length;
    SetAddressKey(faddr[loopcount], head);
    memcpy(faddr[loopcount] + KEY_NUMBER, record_number, sizeof record_number);
    CountRecord();
    loopcount++;
}

// Reads up to the termination record, which it keeps in srbuf: header
// records go to the output at once, every other record is stored.
static int ScanRecords(void)
{
    loopcount = 0;
    memcpy(record_number, "0000", sizeof record_number);
    for (;;) {
        TextPos pos = TextTell(fin);
        TextLine line;
        TextGetLine(fin, &line);
        if (line.outcome & TEXT_FAILED) return ReadFailed();
        char scratch[KEY_READ];
        const char *head = LineHead(&line, scratch);
        ScanStep step = ScanLine(&line, head, &stype, loopcount);
        if (step == SCAN_STORE) {
            StoreRecord(&line, head, pos);
        } else if (step == SCAN_HEADER) {
            TextPutLine(fout, &line);
        } else if (step == SCAN_TERMINATION) {
            memcpy(srbuf, line.text, (size_t)line.length);
            srline = line;
            srline.text = srbuf;
            return PASS_OK;
        } else {
            return Rejected(step == SCAN_TOO_LARGE ? " ERROR: S-Record is too large\n\r"
                                                   : " ERROR: Invalid S-Record Format.\n\r");
        }
    }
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

// An S2 record goes out widened, every other stored record as it was read:
// the type is the line's character 1 as LineHead gives it.
static int IsWidened(const char *head) { return head[1] == '2'; }

static int IsWrittenAsRead(const char *text, int length) { return length < 2 || !IsWidened(text); }

// An S2 or S8 line goes out in its 32-bit form with the type character
// `type`: one more byte in the count, 00 in front of the address, and the
// checksum one less, so that a valid checksum stays valid.  Blanks after the
// record are no part of it: the checksum is the record's last two characters
// (two further on once widened; in a record of four or five characters, the
// widening's zeros among them), and the blanks follow it.  A record with no
// room for a byte count goes out as it is.
static void PutWidened(const TextLine *line, char type)
{
    const char *from = line->text;
    int body = line->length;
    while (body > 0 && IsBlank(from[body - 1])) body--;
    if (body < 4) {
        TextPutLine(fout, line);
        return;
    }
    char newbuf[2];
    unsigned char CurCount = (unsigned char)(StrHexNum(from + 2) + 1);
    PutHex2(newbuf, CurCount);
    const char head[6] = {from[0], type, newbuf[0], newbuf[1], '0', '0'};
    // The widened line's characters `body` and `body` + 1.
    char checksum[2];
    for (int i = 0; i < 2; i++) checksum[i] = body + i < 6 ? '0' : from[body + i - 2];
    PutHex2(checksum, (unsigned char)(StrHexNum(checksum) - 1));
    static_assert(TEXT_READ_MAX + 2 <= TEXT_LINE_BUFFER, "the output takes a widened line");
    char *to = TextPutLineReplacing(fout, line, 4, 6);
    for (int i = 0; i < 6; i++) to[i] = head[i];
    to[body] = checksum[0];
    to[body + 1] = checksum[1];
}

// The line read again must be the one the scan keyed; anything else means
// the file changed under us or could not be read.  Gives the line's
// characters 0 to 11 as LineHead does (in `scratch` or in the line), or 0.
static const char *KeyedHead(const TextLine *line, const char *key, char *scratch)
{
    // Every stored line was read with its line feed, and without a NUL.
    if (line->outcome != TEXT_LF) return 0;
    char check[KEY_NUMBER];
    const char *head = LineHead(line, scratch);
    memset(check, 0, sizeof check);
    SetAddressKey(check, head);
    return head[0] == 'S' && memcmp(check, key, KEY_NUMBER) == 0 ? head : 0;
}

// Sorts the keys, then reads each record's line again in key order and
// writes it, an S2 record widened; the termination record comes last.
// The loop is compiled as one piece, the stream calls made once a line
// included.
__attribute__((flatten)) static int WriteSorted(void)
{
    SortKeys(faddr, loopcount);
    int in_order = SortedInInputOrder();
    // The sort yields record numbers, the numbers the keys end in.
    const StoredLines stored = {filepos, filebytes, filelen, loopcount, SortedRecord};
    for (unsigned short lcnt = 0; lcnt < loopcount; lcnt++) {
        unsigned short fndx = (unsigned short)SortedRecord(lcnt);
        TextLine line;
        StoredLineAt(fin, &stored, lcnt, fndx, &line);
        char scratch[KEY_READ];
        const char *head = KeyedHead(&line, faddr[fndx], scratch);
        if (!head) return ReadFailed();
        int widen = IsWidened(head);
        if (widen)
            PutWidened(&line, '3');
        else
            TextPutLine(fout, &line);
        // In input order the records that follow this one go out with it as
        // long as their lines follow it in the input and are written as
        // read: in one copy, each checked after.
        if (in_order && !widen) {
            int n = StoredLinesCopy(fout, &stored, lcnt + 1, loopcount - lcnt - 1, IsWrittenAsRead);
            while (n-- > 0) {
                lcnt++;
                StoredLineAt(fin, &stored, lcnt, lcnt, &line);
                if (!KeyedHead(&line, faddr[lcnt], scratch)) return ReadFailed();
            }
        }
    }
    if (srbuf[1] == '8')
        PutWidened(&srline, '7');
    else
        TextPutLine(fout, &srline);
    // Every line written is the input's as it was opened, or the run fails.
    if (TextChanged(fin)) return ReadFailed();
    return PASS_OK;
}

int TavorinMain(int argc, char *argv[])
{
    TextStart();
    TextArguments(&argc, &argv);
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

// The fuzzer brings a main of its own and calls TavorinMain once an input.
#ifndef TAVORIN_NO_MAIN
int main(int argc, char *argv[]) { return TavorinMain(argc, argv); }
#endif
