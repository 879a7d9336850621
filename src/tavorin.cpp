// tavorin: rewrites a Motorola S-record file into ~new.s19 with the header
// records first, the other records in ascending address order, S2 records
// widened to S3, and the termination record last (S8 widened to S7).
//
// Memory is fixed: for each record only a 13-character key and the position
// of its line are kept (and, to sort them, a number or two); the lines are
// read again from the input, in key order, when the output is written.
#include <stdint.h>
#include <string.h>

#include "textio.h"

enum { RECORD_MAX = 5000, KEY_SIZE = 13, LINE_BUFFER = TEXT_LINE_BUFFER };
// A key is made of the line's characters 0 to 11 at most.
enum { KEY_READ = 12 };
// How many records ahead the output pass asks for the line it will read.
enum { READ_AHEAD = 8 };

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
        key[1] = COUNT_MARK;
        break;
    default:
        break;
    }
}

// The number as "%04d" writes it, for 0 to 9999, with the NUL.
static void PutDecimal4(char *at, unsigned number)
{
    unsigned high = number / 100, low = number % 100;
    at[0] = (char)('0' + high / 10);
    at[1] = (char)('0' + high % 10);
    at[2] = (char)('0' + low / 10);
    at[3] = (char)('0' + low % 10);
    at[4] = 0;
}

// The value as "%02X" writes it, without the NUL.
static void PutHex2(char *at, unsigned char value)
{
    static const char digits[] = "0123456789ABCDEF";
    at[0] = digits[value >> 4];
    at[1] = digits[value & 15];
}

static int ScanRecords(void)
{
    int bad;
    loopcount = 0;
    filepos[0] = TextTell(fin);
    srlen = ReadLine(srbuf, &bad);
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
            TextPutLine(fout, srbuf, srlen);
        } else {
            if (loopcount == 0) TextKeepFrom(fin, filepos[0]);
            SetAddressKey(faddr[loopcount], srbuf);
            PutDecimal4(faddr[loopcount] + 8, loopcount);
            loopcount++;
        }
        if (loopcount < RECORD_MAX) filepos[loopcount] = TextTell(fin);
        // A read that finds nothing leaves srbuf, and so its length, as it was.
        int n = ReadLine(srbuf, &bad);
        if (n > 0) srlen = n;
        stype = srbuf[1];
    }
    if (TextError(fin)) return ReadFailed();
    return PASS_OK;
}

static uint64_t BigEndian64(uint64_t v)
{
    const uint16_t one = 1;
    unsigned char first;
    memcpy(&first, &one, 1);
    return first ? __builtin_bswap64(v) : v;
}

// 0 for an empty key, 1 for a data record, 2 for a count record.
static int KeyRank(const unsigned char *key) { return key[0] ? 1 : key[1] ? 2 : 0; }

// The eight address characters as one big-endian number, letters a to z
// folded to A to Z, so that hexadecimal written in either case sorts by value.
// Comparing these numbers compares the address parts up to their NUL, since
// everything after a key's first NUL is NUL too.
static uint64_t FoldedAddress(const unsigned char *key)
{
    const uint64_t high_bits = 0x8080808080808080ULL;
    uint64_t v;
    memcpy(&v, key, 8);
    v = BigEndian64(v);
    uint64_t low = v & ~high_bits;
    uint64_t at_least_a = low + 0x1F1F1F1F1F1F1F1FULL;   // bit 7 set where >= 'a'
    uint64_t above_z = low + 0x0505050505050505ULL;      // bit 7 set where > 'z'
    uint64_t lower = at_least_a & ~above_z & ~v & high_bits;
    return v - (lower >> 2);                             // 0x80 >> 2 is the case bit
}

// Empty keys come first, then the data records by address, then the count
// records; equal addresses keep input order through the record number.
int sort_function(const void *a, const void *b)
{
    const unsigned char *x = (const unsigned char *)a;
    const unsigned char *y = (const unsigned char *)b;
    int rank_x = KeyRank(x);
    int rank_y = KeyRank(y);
    if (rank_x != rank_y) return rank_x - rank_y;
    uint64_t ax = FoldedAddress(x), ay = FoldedAddress(y);
    if (ax != ay) return ax < ay ? -1 : 1;
    return memcmp(x + 8, y + 8, 4);
}

// Sorting.  faddr stays as the scan filled it; the sort yields the order of
// its keys as record numbers (KeyIndex).  Keys already in order (the usual
// case), or in reverse order, are only checked with sort_function.  Other
// keys whose addresses are all hexadecimal digits are packed into one number
// each, rank, address value and record number in that order of significance,
// so that comparing the numbers is sort_function, and the numbers go through
// a radix sort on the bits in which they differ.  Any other keys are sorted in sort_function's order by
// a stable radix sort over their characters.  Each table is touched only when
// its case arises: a fresh page of memory costs as much as sorting hundreds
// of keys.
enum { ORDER_INPUT, ORDER_REVERSED, ORDER_PACKED, ORDER_TABLE };
static int key_order_kind;
static uint64_t packed_key[RECORD_MAX];
static uint64_t packed_scratch[RECORD_MAX];
// The sorted keys: PACKED_WIDE keys of 8 bytes, or PACKED_NARROW keys of 4.
static const unsigned char *packed_sorted;
static int packed_narrow;
static unsigned short key_order[RECORD_MAX];
static unsigned short order_scratch[RECORD_MAX];

enum { NUMBER_BITS = 13 };
static_assert(RECORD_MAX <= 1 << NUMBER_BITS, "record numbers fit a packed key");

// Packed keys are kept in byte tables, so that narrow keys can share the
// memory of wide ones.
template <typename Word> static Word LoadKey(const unsigned char *table, unsigned i)
{
    Word key;
    memcpy(&key, table + (size_t)i * sizeof key, sizeof key);
    return key;
}

template <typename Word> static void StoreKey(unsigned char *table, unsigned i, Word key)
{
    memcpy(table + (size_t)i * sizeof key, &key, sizeof key);
}

static unsigned KeyIndex(unsigned lcnt)
{
    switch (key_order_kind) {
    case ORDER_REVERSED: return loopcount - 1 - lcnt;
    case ORDER_PACKED: {
        uint64_t key = packed_narrow ? LoadKey<uint32_t>(packed_sorted, lcnt) : LoadKey<uint64_t>(packed_sorted, lcnt);
        return (unsigned)(key & ((1u << NUMBER_BITS) - 1));
    }
    case ORDER_TABLE: return key_order[lcnt];
    default: return lcnt;
    }
}

// 1 when the keys are in ascending order, -1 when in descending order
// (keys are never equal: they end in their record numbers), 0 otherwise.
static int KeysInOrder(unsigned n)
{
    int order = 0;
    for (unsigned i = 1; i < n; i++) {
        int step = sort_function(faddr[i - 1], faddr[i]) < 0 ? 1 : -1;
        if (order == 0) order = step;
        if (step != order) return 0;
    }
    return order ? order : 1;
}

// The folded address (as FoldedAddress gives it) as its 32-bit value, when
// all eight characters are hexadecimal digits; -1 otherwise.
static int64_t AddressValue(uint64_t folded)
{
    const uint64_t ones = 0x0101010101010101ULL, high_bits = 0x8080808080808080ULL;
    if (folded & high_bits) return -1;
    // Bit 7 of a byte is set where the byte is at least the bound.
    uint64_t digit = (folded + (0x80 - '0') * ones) & ~(folded + (0x80 - '9' - 1) * ones);
    uint64_t letter = (folded + (0x80 - 'A') * ones) & ~(folded + (0x80 - 'F' - 1) * ones);
    if (((digit | letter) & high_bits) != high_bits) return -1;
    uint64_t nibbles = (folded & 0x0F0F0F0F0F0F0F0FULL) + ((letter & high_bits) >> 7) * 9;
    nibbles = (nibbles | nibbles >> 4) & 0x00FF00FF00FF00FFULL;
    nibbles = (nibbles | nibbles >> 8) & 0x0000FFFF0000FFFFULL;
    nibbles = (nibbles | nibbles >> 16) & 0xFFFFFFFFULL;
    return (int64_t)nibbles;
}

// The bits of the rank and address part that differ between packed keys.
static uint64_t packed_varying;

// Fills packed_key; returns 0 when some data key is not hexadecimal.  Keys
// of one rank other than the data rank all have the same address part.
static int PackKeys(unsigned n)
{
    uint64_t any = 0, all = ~(uint64_t)0;
    for (unsigned i = 0; i < n; i++) {
        const unsigned char *key = (const unsigned char *)faddr[i];
        uint64_t rank = (uint64_t)KeyRank(key);
        int64_t address = 0;
        if (rank == 1) {
            address = AddressValue(FoldedAddress(key));
            if (address < 0) return 0;
        }
        uint64_t part = rank << 32 | (uint64_t)address;
        any |= part;
        all &= part;
        packed_key[i] = part << NUMBER_BITS | i;
    }
    packed_varying = any ^ all;
    return 1;
}

// Turns the counts of a digit's values into where each value's keys start.
static void CountsToStarts(unsigned *count, unsigned values)
{
    unsigned at = 0;
    for (unsigned v = 0; v < values; v++) {
        unsigned c = count[v];
        count[v] = at;
        at += c;
    }
}

// Radix sort, least significant digit first, on `bits` bits of the keys
// from bit `low` + NUMBER_BITS on, in as few passes as digits of at most
// DIGIT_BITS bits allow.  The record numbers need no pass: the keys start in
// input order and every pass is stable.  Returns the table that holds the
// sorted keys.
enum { DIGIT_BITS = 11 };

template <typename Word>
static const unsigned char *RadixSort(unsigned char *from, unsigned char *to, unsigned n, int low, int bits)
{
    static unsigned count[1 << DIGIT_BITS];
    int passes = (bits + DIGIT_BITS - 1) / DIGIT_BITS;
    int width = passes ? (bits + passes - 1) / passes : 0;
    Word mask = (Word)(((Word)1 << width) - 1);
    for (int pass = 0; pass < passes; pass++) {
        int shift = NUMBER_BITS + low + pass * width;
        memset(count, 0, ((size_t)mask + 1) * sizeof count[0]);
        for (unsigned i = 0; i < n; i++) count[LoadKey<Word>(from, i) >> shift & mask]++;
        if (count[LoadKey<Word>(from, 0) >> shift & mask] == n) continue;   // one value: nothing moves
        CountsToStarts(count, (unsigned)mask + 1);
        for (unsigned i = 0; i < n; i++) {
            Word key = LoadKey<Word>(from, i);
            StoreKey<Word>(to, count[key >> shift & mask]++, key);
        }
        unsigned char *t = from;
        from = to;
        to = t;
    }
    return from;
}

// A file's addresses usually differ in far fewer than 32 bits.  When the
// keys differ in few enough bits for those and the record number to fit 32
// bits, each key is narrowed to them, in place (key i in bytes 4i to 4i+3,
// which hold nothing of keys from i on), and the narrow keys are sorted with
// the rest of packed_key's memory as scratch: half the data moved, and no
// fresh memory touched.
static void SortPacked(unsigned n)
{
    unsigned char *wide = (unsigned char *)packed_key;
    int low = packed_varying ? __builtin_ctzll(packed_varying) : 0;
    int bits = packed_varying ? 64 - __builtin_clzll(packed_varying) - low : 0;
    packed_narrow = bits <= 32 - NUMBER_BITS;
    if (!packed_narrow) {
        packed_sorted = RadixSort<uint64_t>(wide, (unsigned char *)packed_scratch, n, low, bits);
        return;
    }
    const uint32_t number_mask = (1u << NUMBER_BITS) - 1;
    for (unsigned i = 0; i < n; i++) {
        uint64_t key = LoadKey<uint64_t>(wide, i);
        uint64_t part = key >> (NUMBER_BITS + low) & ((1u << bits) - 1);
        StoreKey<uint32_t>(wide, i, (uint32_t)(part << NUMBER_BITS) | ((uint32_t)key & number_mask));
    }
    packed_sorted = RadixSort<uint32_t>(wide, wide + (size_t)n * 4, n, 0, bits);
}

// Digit 8 is the rank; digits 7 to 0 are the address characters 0 to 7,
// folded as sort_function folds them.  The record number needs no digits:
// the keys start in input order and every pass is stable.
static unsigned KeyDigit(const char *key, int digit)
{
    const unsigned char *k = (const unsigned char *)key;
    if (digit == 8) return (unsigned)KeyRank(k);
    unsigned c = k[7 - digit];
    return c - 'a' < 26u ? c - 'a' + 'A' : c;
}

static void SortCharacters(unsigned n)
{
    for (unsigned i = 0; i < n; i++) key_order[i] = (unsigned short)i;
    unsigned short *from = key_order, *to = order_scratch;
    for (int digit = 0; digit <= 8; digit++) {
        unsigned count[256] = {0};
        for (unsigned i = 0; i < n; i++) count[KeyDigit(faddr[from[i]], digit)]++;
        if (count[KeyDigit(faddr[from[0]], digit)] == n) continue;   // one value: nothing moves
        CountsToStarts(count, 256);
        for (unsigned i = 0; i < n; i++) to[count[KeyDigit(faddr[from[i]], digit)]++] = from[i];
        unsigned short *t = from;
        from = to;
        to = t;
    }
    if (from != key_order) memcpy(key_order, from, (size_t)n * sizeof key_order[0]);
}

static void SortKeys(unsigned n)
{
    int order = KeysInOrder(n);
    if (order == 1) {
        key_order_kind = ORDER_INPUT;
    } else if (order == -1) {
        key_order_kind = ORDER_REVERSED;
    } else if (PackKeys(n)) {
        SortPacked(n);
        key_order_kind = ORDER_PACKED;
    } else {
        SortCharacters(n);
        key_order_kind = ORDER_TABLE;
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

// An S2 or S8 line becomes its 32-bit form with the type character `type`:
// one more byte in the count, 00 in front of the address, and the checksum
// one less, so that a valid checksum stays valid.  A line with no room for a
// byte count is left as it is.
//
// WideHead finishes a widened line whose old address, data, checksum and line
// end already stand from line[6] on: after the first character, which stays
// as written, it writes the type, the count from the old one and 00, then
// the checksum, which now ends at line[body + 1].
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
    char *checksum = line + body;   // the last two characters before the line end
    PutHex2(checksum, (unsigned char)(StrHexNum(checksum) - 1));
}

// Characters before the line feed, or in all when the line has none.
static int LineBody(const char *line, int length)
{
    return length > 0 && line[length - 1] == '\n' ? length - 1 : length;
}

// Widens the line in place; takes and returns its length.
static int Widen(char *line, int length, char type)
{
    int body = LineBody(line, length);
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
    int body = LineBody(line, *length);
    if (body < 4) return line;
    buf[0] = line[0];
    WideHead(buf, body, StrHexNum(line + 2), type);
    *length += 2;
    return buf;
}

static int WriteSorted(void)
{
    // Lines are read two characters in, leaving room for widening.
    char srbuf2[2 + LINE_BUFFER];
    char *line_read = srbuf2 + 2;
    char check[KEY_SIZE];
    int bad;

    SortKeys(loopcount);
    for (unsigned short lcnt = 0; lcnt < loopcount; lcnt++) {
        // The sort yields record numbers, the numbers the keys end in.
        unsigned short fndx = (unsigned short)KeyIndex(lcnt);
        const char *key = faddr[fndx];
        // In sorted order the lines lie anywhere in the input: ask for
        // one a few records ahead, so that it is in the cache when read.
        if (lcnt + READ_AHEAD < loopcount) TextWillRead(fin, filepos[KeyIndex(lcnt + READ_AHEAD)]);
        TextSeek(fin, filepos[fndx]);
        int n = ReadLine(line_read, &bad);
        // The line must be the one the scan keyed; anything else means the
        // file changed under us or could not be read.
        memset(check, 0, sizeof check);
        SetAddressKey(check, line_read);
        if (TextError(fin) || n == 0 || bad || TextEof(fin) || line_read[0] != 'S' ||
            memcmp(check, key, 8) != 0)
            return ReadFailed();
        const char *line = line_read;
        if (line_read[1] == '2') line = WidenInFront(srbuf2, &n, '3');
        TextPutLine(fout, line, n);
    }
    if (srbuf[1] == '8') srlen = Widen(srbuf, srlen, '7');
    TextPutLine(fout, srbuf, srlen);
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
