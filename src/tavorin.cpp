// tavorin: rewrites a Motorola S-record file into ~new.s19 with the header
// records first, the other records in ascending address order, S2 records
// widened to S3, and the termination record last (S8 widened to S7).
//
// Memory is fixed: for each record only a 13-character key, the position of
// its line and the line's length are kept (and, to sort them, a number or
// two); the lines are read again from the input, in key order, when the
// output is written.  The usual line is never copied but into the output:
// both passes take it where it lies in the input's window.
// The keys are sorted by keysort.cpp; the files are read and written through
// the text streams of textio.cpp.
#include <string.h>

#include "keysort.h"
#include "textio.h"

enum { RECORD_MAX = 5000, LINE_BUFFER = TEXT_LINE_BUFFER };
static_assert((int)RECORD_MAX <= (int)KEYS_MAX, "the key sort takes every record");
// A key is made of the line's characters 0 to 11 at most.
enum { KEY_READ = 12 };
// How many records ahead the output pass asks for the line it will read.
enum { READ_AHEAD = 8 };

// Scan results, and what a pass reports to main.
enum { PASS_OK = 0, PASS_IO_FAILED = 1, PASS_REJECTED = 2 };

static const char *input_name;
TextIn *fin;
TextOut *fout;
char faddr[RECORD_MAX][KEY_SIZE];
TextPos filepos[RECORD_MAX];
// For a record whose line the scan found clean (TextCleanLine), the number
// of its characters before the line end; 0 for one it read into srbuf.
unsigned char filelen[RECORD_MAX];
unsigned short loopcount;
char srbuf[LINE_BUFFER];
static int srlen;   // characters in srbuf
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

// Reads one line into buf.  *bad is set for a line that does not fit one
// read or that holds a NUL.  Returns the number of characters read.  The key
// characters (0 to 11) behind a shorter line are cleared, so that no text of
// an earlier line reaches a key; everything else stops at the NUL.
static int ReadLine(char *buf, int *bad)
{
    int cut, nul;
    int n = TextGetLine(fin, buf, &cut, &nul);
    *bad = n > 0 && (cut || nul);
    if (n > 0 && n < KEY_READ) memset(buf + n, 0, KEY_READ - n);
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
        // Count records sort after the data records they count.
        key[1] = COUNT_MARK;
        break;
    default:
        break;
    }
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

// Stores the record at pos, whose line is `line`, under the next number;
// `body` is the clean line's length before its line end, or 0.
static inline void StoreRecord(const char *line, TextPos pos, int body)
{
    if (loopcount == 0) TextKeepFrom(fin, pos);
    filepos[loopcount] = pos;
    filelen[loopcount] = (unsigned char)body;
    SetAddressKey(faddr[loopcount], line);
    memcpy(faddr[loopcount] + KEY_NUMBER, record_number, sizeof record_number);
    CountRecord();
    loopcount++;
}

// The usual line is taken where it lies (TextCleanLine): a clean line long
// enough to hold every key character, that begins with S, is no
// termination record and comes while the tables have room.  Every other
// line is read into srbuf and decided there, by the tests in their order.
static int ScanRecords(void)
{
    loopcount = 0;
    memcpy(record_number, "0000", sizeof record_number);
    for (;;) {
        TextPos pos = TextTell(fin);
        int body;
        const char *line = TextCleanLine(fin, &body);
        if (line) {
            if (body >= KEY_READ && line[0] == 'S' && !IsTermination(line[1]) && loopcount < RECORD_MAX) {
                // A header, and the clean headers that follow it, go out
                // at once: each would be copied just the same.
                if (line[1] == '0') {
                    TextPutRecord(fout, line, body);
                    TextCopyLines(fin, fout, "S0");
                } else
                    StoreRecord(line, pos, body);
                continue;
            }
            TextSeek(fin, pos);
        }
        int bad;
        // A read that finds nothing leaves srbuf, and so its length, as it was.
        int n = ReadLine(srbuf, &bad);
        if (n > 0) srlen = n;
        stype = srbuf[1];
        if (!bad && IsTermination(stype)) break;
        if (TextError(fin)) return ReadFailed();
        if (loopcount == RECORD_MAX) return Rejected(" ERROR: S-Record is too large\n\r");
        if (srbuf[0] != 'S' || TextEof(fin) || bad) return Rejected(" ERROR: Invalid S-Record Format.\n\r");
        if (stype == '0')
            TextPutLine(fout, srbuf, srlen);
        else
            StoreRecord(srbuf, pos, 0);
    }
    if (TextError(fin)) return ReadFailed();
    return PASS_OK;
}

static int KeyRank(const unsigned char *key) { return key[0] ? 1 : key[1] ? 2 : 0; }

static unsigned FoldedCase(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Keys without an address come first (0), then the data records (1), then
// the count records (2).  Addresses compare character by character, letters
// as their upper case, so that hexadecimal written in either case sorts by
// value; equal addresses keep input order through the record number.
int sort_function(const void *a, const void *b)
{
    const unsigned char *x = (const unsigned char *)a;
    const unsigned char *y = (const unsigned char *)b;
    int rank_x = KeyRank(x);
    int rank_y = KeyRank(y);
    if (rank_x != rank_y) return rank_x - rank_y;
    for (unsigned i = 0; i < KEY_NUMBER; i++) {
        unsigned cx = FoldedCase(x[i]), cy = FoldedCase(y[i]);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return memcmp(x + KEY_NUMBER, y + KEY_NUMBER, 4);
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

// An S2 or S8 line becomes its 32-bit form with the type character `type`:
// one more byte in the count, 00 in front of the address, and the checksum
// one less, so that a valid checksum stays valid.  Blanks after the record
// are no part of it: the checksum is the record's last two characters, and
// the blanks follow it.  A record with no room for a byte count is left as
// it is.
//
// WideHead finishes a widened line whose old address, data, checksum and line
// end already stand from line[6] on: after the first character, which stays
// as written, it writes the type, the count from the old one and 00, then
// the checksum, which now ends at line[body + 1] (body being the record's
// characters before widening).
static void WideHead(char *line, int body, unsigned char old_count, char type)
{
    char newbuf[2];
    unsigned char CurCount = (unsigned char)(old_count + 1);
    PutHex2(newbuf, CurCount);
    line[1] = type;
    line[2] = newbuf[0];
    line[3] = newbuf[1];
    line[4] = '0';
    line[5] = '0';
    char *checksum = line + body;   // the record's last two characters
    PutHex2(checksum, (unsigned char)(StrHexNum(checksum) - 1));
}

static int IsBlank(char c) { return c == ' ' || c == '\t'; }

// The record's characters: those before the line feed (all of them when the
// line has none), without the blanks (spaces and tabs) at their end, which
// follow the record as read.
static int RecordLength(const char *line, int length)
{
    int body = length > 0 && line[length - 1] == '\n' ? length - 1 : length;
    while (body > 0 && IsBlank(line[body - 1])) body--;
    return body;
}

// Widens the line in place; takes and returns its length.
static int Widen(char *line, int length, char type)
{
    int body = RecordLength(line, length);
    if (body < 4) return length;
    unsigned char count = StrHexNum(line + 2);
    memmove(line + 6, line + 4, (size_t)length - 4 + 1);
    WideHead(line, body, count, type);
    return length + 2;
}

// Widens a line read two characters into buf (so that it starts at buf + 2)
// without moving it: only the head is written, in front.  Returns where the
// line now starts; *length becomes its length.
static char *WidenInFront(char *buf, int *length, char type)
{
    char *line = buf + 2;
    int body = RecordLength(line, *length);
    if (body < 4) return line;
    buf[0] = line[0];
    WideHead(buf, body, StrHexNum(line + 2), type);
    *length += 2;
    return buf;
}

// Writes the clean line `line` of `body` characters (TextLineAt), an S2
// line widened, straight into the output.
static inline void PutCleanLine(const char *line, int body)
{
    int record = line[1] == '2' ? RecordLength(line, body) : 0;
    if (record < 4) {
        TextPutRecord(fout, line, body);
        return;
    }
    char *out = TextPutRoom(fout, body + 4);
    out[0] = line[0];
    TextCopy(out + 6, line + 4, body - 4);
    WideHead(out, record, StrHexNum(line + 2), '3');
    out[body + 2] = '\r';
    out[body + 3] = '\n';
    TextPutDone(fout, body + 4);
}

// The line must be the one the scan keyed; anything else means the file
// changed under us or could not be read.
static inline int IsKeyedLine(const char *line, const char *key)
{
    char check[KEY_SIZE];
    memset(check, 0, sizeof check);
    SetAddressKey(check, line);
    return line[0] == 'S' && memcmp(check, key, KEY_NUMBER) == 0;
}

// IsKeyedLine for an S1 or S3 line; 0 for any other.
static int IsKeyedWordLine(const char *line, const char *key)
{
    if (line[0] != 'S') return 0;
    if (line[1] == '3') return memcmp(key, line + 4, 8) == 0;
    return line[1] == '1' && memcmp(key, "0000", 4) == 0 && memcmp(key + 4, line + 4, 4) == 0;
}

// IsKeyedLine for an S2 line; 0 for any other.
static int IsKeyedS2Line(const char *line, const char *key)
{
    return line[0] == 'S' && line[1] == '2' && memcmp(key, "00", 2) == 0 && memcmp(key + 2, line + 4, 4) == 0 &&
           memcmp(key + 6, line + 8, 2) == 0;
}

// The length of record r's line when it is a clean line that ends in CR LF
// and stands at `at` (file position `expect`), before `end`; 0 otherwise.
static inline int RunLine(unsigned short r, const char *at, const char *end, TextPos expect)
{
    int length = filelen[r];
    if (!length || filepos[r] != expect || length + 2 > end - at || at[length] != '\r' || at[length + 1] != '\n')
        return 0;
    return length;
}

// In input order the records' lines follow each other in the input, but
// for the headers between them.  From record r on, the clean S1, S2 and S3
// lines that end in CR LF and follow each other so, each keyed as usual,
// go out here: an S1 or S3 line is its own bytes in the output, so that a
// run of them goes out in one copy; an S2 line is widened.  Returns the
// record after the last one written (r when there is none).  The line that
// ends the run is left to the usual path, which also fails a changed line.
static unsigned short PutRun(unsigned short r)
{
    TextPos expect = filepos[r];   // where the next line must start
    long room;
    const char *at = TextBytesAt(fin, expect, &room);
    if (!at) return r;
    const char *end = at + room;
    unsigned short next = r;
    for (;;) {
        unsigned short first = next;
        const char *copied = at;
        for (; next < loopcount; next++) {
            int length = RunLine(next, at, end, expect);
            if (!length || !IsKeyedWordLine(at, faddr[next])) break;
            at += length + 2;
            expect += length + 2;
        }
        if (at > copied) TextPutBytes(fout, copied, at - copied);
        for (; next < loopcount; next++) {
            int length = RunLine(next, at, end, expect);
            if (!length || !IsKeyedS2Line(at, faddr[next])) break;
            PutCleanLine(at, length);
            at += length + 2;
            expect += length + 2;
        }
        if (next == first) return next;
    }
}

static int WriteSorted(void)
{
    // Lines are read two characters in, leaving room for widening.
    char srbuf2[2 + LINE_BUFFER];
    char *line_read = srbuf2 + 2;
    int bad;

    // The record numbers of the next READ_AHEAD lines, at their positions
    // in sorted order modulo READ_AHEAD.
    unsigned short ahead[READ_AHEAD];

    SortKeys(faddr, loopcount, sort_function);
    int in_order = SortedInInputOrder();
    for (unsigned short lcnt = 0; lcnt < READ_AHEAD && lcnt < loopcount; lcnt++)
        ahead[lcnt] = (unsigned short)SortedRecord(lcnt);
    for (unsigned short lcnt = 0; lcnt < loopcount; lcnt++) {
        // The sort yields record numbers, the numbers the keys end in.
        unsigned short fndx = ahead[lcnt % READ_AHEAD];
        const char *key = faddr[fndx];
        // In sorted order the lines lie anywhere in the input: ask for
        // one a few records ahead, so that it is in the cache when read.
        if (lcnt + READ_AHEAD < loopcount) {
            unsigned short later = (unsigned short)SortedRecord(lcnt + READ_AHEAD);
            ahead[lcnt % READ_AHEAD] = later;
            TextWillRead(fin, filepos[later]);
        }
        // A line the scan found clean goes from where it lies to the output.
        int body = filelen[fndx];
        const char *line = body ? TextLineAt(fin, filepos[fndx], body) : 0;
        if (line) {
            if (!IsKeyedLine(line, key)) return ReadFailed();
            PutCleanLine(line, body);
            // After a line that ends in CR LF, the lines that follow it may
            // go out as a run.
            if (in_order && line[body] == '\r' && lcnt + 1 < loopcount) {
                unsigned short end = PutRun((unsigned short)(lcnt + 1));
                // In input order record p stands at position p.
                for (unsigned short p = end; p < end + READ_AHEAD && p < loopcount; p++) ahead[p % READ_AHEAD] = p;
                lcnt = (unsigned short)(end - 1);
            }
            continue;
        }
        TextSeek(fin, filepos[fndx]);
        int n = ReadLine(line_read, &bad);
        if (TextError(fin) || n == 0 || bad || TextEof(fin) || !IsKeyedLine(line_read, key)) return ReadFailed();
        line = line_read;
        if (line_read[1] == '2') line = WidenInFront(srbuf2, &n, '3');
        TextPutLine(fout, line, n);
    }
    if (srbuf[1] == '8') srlen = Widen(srbuf, srlen, '7');
    TextPutLine(fout, srbuf, srlen);
    // Every line written is the input's as it was opened, or the run fails.
    if (TextChanged(fin)) return ReadFailed();
    return PASS_OK;
}

int main(int argc, char *argv[])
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
