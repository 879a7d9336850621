/*
 * Turns each record line into bytes and judges it in stages: its form, its hex digits and byte
 * count, its checksum, then its address and data against a tally of the records before it. A line
 * that cannot be decoded is reported and its checks end there, while a wrong checksum is reported
 * and the checks go on. TallyStart clears the tally, CheckRecord feeds it in file order, and
 * TallyEnd reports what only the totals can tell.
 */
#include "record_checks.h"

#include "../records.h"
#include "diagnostics.h"
#include "overlap.h"

// Zero, as it is until RecordChecksBoundary sets it, switches the boundary check off and keeps
// CheckData from dividing by it.
static unsigned long long boundary_size;

void RecordChecksBoundary(unsigned long long boundary) { boundary_size = boundary; }

void TallyStart(FileTally *tally)
{
    // Every field starts at zero, and CheckData relies on that: a zero count is how it knows the
    // first case of a kind.
    FileTally none = {};
    *tally = none;
}

// Each character's value as a hex digit, or -1.
struct HexTable {
    signed char value[256];
};
static constexpr HexTable MakeHexTable()
{
    HexTable t = {};
    for (int c = 0; c < 256; c++)
        t.value[c] = (signed char)(c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                          : -1);
    return t;
}
static constexpr HexTable hex_table = MakeHexTable();

int HexValue(char c) { return hex_table.value[(unsigned char)c]; }

// The address bytes of each type; 0 for S4, which no program writes.
static const int address_bytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

static void RecordError(unsigned long long line, const char *text, const char *code)
{
    DiagBegin(line, SEVERITY_ERROR);
    DiagText(text);
    DiagEnd(code);
}

// Decodes the record's bytes (the byte count first) into `bytes`; gives
// how many, or -1 after telling what is wrong.
static int DecodeBytes(const char *text, unsigned long long length, unsigned long long line, unsigned char *bytes)
{
    // CheckRecord passes 2 to 514 characters, so this cannot wrap and the pass below fills at most
    // 256 bytes.
    unsigned long long digits = length - 2;
    // Most lines are whole pairs of hex digits: decoded in one pass, any
    // digit that is none making `bad` negative.
    if (digits % 2 == 0 && digits > 0) {
        int n = (int)(digits / 2), bad = 0;
        for (int i = 0; i < n; i++) {
            int high = HexValue(text[2 + 2 * i]), low = HexValue(text[3 + 2 * i]);
            bad |= high | low;
            bytes[i] = (unsigned char)((unsigned)high << 4 | (unsigned)low);
        }
        // The count byte does not count itself: S9030000FC gives n = 4 and a count of 3. A failure
        // here reports nothing; the slower pass below goes over the digits again to say what is
        // wrong and where.
        if (bad >= 0 && n - 1 == bytes[0]) return n;
    }
    int n = 0;
    for (unsigned long long i = 2; i < length; i += 2) {
        for (unsigned long long j = i; j < i + 2 && j < length; j++) {
            if (HexValue(text[j]) < 0) {
                DiagBegin(line, SEVERITY_ERROR);
                DiagCharacter(text[j]);
                DiagText(" at column ");
                DiagNumber(j + 1);
                DiagText(" is no hexadecimal digit");
                DiagEnd("hex");
                return -1;
            }
        }
        if (i + 1 < length && n < 256) bytes[n] = (unsigned char)(HexValue(text[i]) << 4 | HexValue(text[i + 1]));
        n++;
    }
    if (digits % 2) {
        DiagBegin(line, SEVERITY_ERROR);
        DiagText("an odd number of hexadecimal digits (");
        DiagNumber(digits);
        DiagText(") follows the type");
        DiagEnd("hex");
        return -1;
    }
    // A bare type such as S1 ends here, before bytes[0], which nothing has filled, is read.
    if (n == 0) {
        RecordError(line, "the record has no byte count", "byte-count");
        return -1;
    }
    if (n - 1 != bytes[0]) {
        DiagBegin(line, SEVERITY_ERROR);
        DiagText("the byte count is ");
        DiagHex(bytes[0], 2);
        DiagText(" (");
        DiagNumber(bytes[0]);
        DiagText("), but ");
        DiagNumber((unsigned long long)n - 1);
        DiagText(n == 2 ? " byte follows it" : " bytes follow it");
        DiagEnd("byte-count");
        return -1;
    }
    return n;
}

static void CheckChecksum(const unsigned char *bytes, int n, unsigned long long line)
{
    unsigned sum = 0;
    for (int i = 0; i < n - 1; i++) sum += bytes[i];
    // The low byte of the sum, inverted: for S9030000FC, 03 + 00 + 00 = 03, whose complement is
    // FC.
    unsigned char expected = (unsigned char)~sum;
    if (bytes[n - 1] == expected) return;
    DiagBegin(line, SEVERITY_ERROR);
    DiagText("the checksum is ");
    DiagHex(bytes[n - 1], 2);
    DiagText(", but the record's bytes give ");
    DiagHex(expected, 2);
    DiagEnd("checksum");
}

static unsigned ValueOf(const unsigned char *at, int n)
{
    unsigned value = 0;
    for (int i = 0; i < n; i++) value = value << 8 | at[i];
    return value;
}

static void CheckData(FileTally *tally, int type, unsigned address, const unsigned char *data, int length, const RecordLine *at,
                      unsigned long long termination)
{
    unsigned long long line = at->line;
    int width = 1 << type;
    // The bit is 2 for S1, 4 for S2 and 8 for S3. A width is noted only at its first record, and
    // only when another width came before: S1, S2, S1 gives one note, at the S2.
    if (tally->widths && !(tally->widths & width)) {
        DiagBegin(line, SEVERITY_NOTE);
        DiagText("an S");
        DiagNumber((unsigned)type);
        DiagText(" record among records of another address width: tavorin writes S2 records as S3, the others as read");
        DiagEnd("address-width");
    }
    tally->widths |= width;
    // Compared with the record just before, not the highest so far: 0x100, 0x20, 0x40 counts once.
    // The data count is tested first because previous_address means nothing before the first data
    // record, and the postfix increment lets only the first case set the line.
    if (tally->data && address < tally->previous_address && !tally->out_of_order++) tally->order_line = line;
    tally->previous_address = address;
    tally->data++;
    if (termination && !tally->after++) {
        tally->after_line = line;
        tally->after_termination = termination;
    }
    // A record without data has by now counted for width and order, but it has no last byte to
    // compute.
    if (length == 0) return;
    // 64 bits wide, so that data running past FFFFFFFF does not wrap to a low address.
    unsigned long long last = (unsigned long long)address + (unsigned)length - 1;
    if (tally->low > address || !tally->loaded++) tally->low = address;
    if (tally->high < last) tally->high = last;
    // Two addresses share a block when their quotients agree. With a boundary of 16, 4 bytes at
    // 0x1E end at 0x21, in blocks 1 and 2, so the boundary told is (1 + 1) * 16 = 0x20, the first
    // one crossed.
    if (boundary_size && address / boundary_size != last / boundary_size) {
        DiagBegin(line, SEVERITY_WARNING);
        DiagText("the data ");
        DiagHex(address, 8);
        DiagText("-");
        DiagHex(last, 8);
        DiagText(" crosses the ");
        DiagNumber(boundary_size);
        DiagText("-byte boundary at ");
        DiagHex((address / boundary_size + 1) * boundary_size, 8);
        DiagEnd("boundary");
    }
    OverlapAdd(address, line, data, length, at->pos, at->read_length);
}

void CheckRecord(FileTally *tally, const RecordLine *at, unsigned long long termination)
{
    const char *text = at->text;
    unsigned long long length = at->length, line = at->line;
    // Blanks after a record are no part of it, for tavorin too.
    while (length > 0 && IsBlank(text[length - 1])) length--;
    if (length == 0) return;
    if (text[0] != 'S' || length < 2 || text[1] < '0' || text[1] > '9' || text[1] == '4') {
        tally->other++;
        DiagBegin(line, SEVERITY_ERROR);
        if (text[0] != 'S') {
            DiagText("the line is no S-record: it begins with ");
            DiagCharacter(text[0]);
        } else if (length < 2) {
            DiagText("the line ends after its 'S'");
        } else {
            DiagText("the type ");
            DiagCharacter(text[1]);
            DiagText(" after the 'S' is none of S0-S3, S5-S9");
        }
        DiagEnd("record");
        return;
    }
    int type = text[1] - '0';
    // Counted before decoding, so a malformed record still shows in by_type and can set the
    // termination line, though it never reaches the data count.
    tally->by_type[type]++;
    if (IsTermination(text[1]) && !tally->termination) tally->termination = line;
    // The bytes a record can hold, plus room for one too many, which the
    // byte count then disagrees with.
    unsigned char bytes[257];
    if (length > 2 + 2 * 256) {
        DiagBegin(line, SEVERITY_ERROR);
        DiagText("the record holds ");
        DiagNumber((length - 2) / 2);
        DiagText(" bytes, more than a byte count can count");
        DiagEnd("byte-count");
        return;
    }
    int n = DecodeBytes(text, length, line, bytes);
    if (n < 0) return;
    int address_length = address_bytes[type];
    // n includes the count byte, hence the 2: an S1 needs at least 1 + 2 + 1 = 4. Past this test
    // the data length cannot be negative.
    if (n < address_length + 2) {
        DiagBegin(line, SEVERITY_ERROR);
        DiagText("the byte count ");
        DiagHex(bytes[0], 2);
        DiagText(" leaves no room for an S");
        DiagNumber((unsigned)type);
        DiagText(" record's ");
        DiagNumber((unsigned)address_length);
        DiagText("-byte address and its checksum");
        DiagEnd("byte-count");
        return;
    }
    CheckChecksum(bytes, n, line);
    unsigned value = ValueOf(bytes + 1, address_length);
    if (type >= 1 && type <= 3) {
        // For an S1 with count 0x13, n is 20, which leaves 20 - 2 - 2 = 16 data bytes. The most is
        // 256 - 2 - 2 = 252, RECORD_DATA_MAX.
        CheckData(tally, type, value, bytes + 1 + address_length, n - 2 - address_length, at, termination);
    } else if (type == 5 || type == 6) {
        // Holds only the data records that decoded; a malformed one before this line is not in it.
        unsigned long long before = tally->data;
        if (value != before) {
            DiagBegin(line, SEVERITY_WARNING);
            DiagText("the count record says ");
            DiagNumber(value);
            DiagText(", but ");
            DiagNumber(before);
            DiagText(before == 1 ? " data record comes before it" : " data records come before it");
            DiagEnd("count");
        }
    }
}

// Runs after the last CheckRecord, when the totals, told at the line of each first case, are
// final.
void TallyEnd(FileTally *tally)
{
    if (tally->after) {
        DiagBegin(tally->after_line, SEVERITY_WARNING);
        DiagNumber(tally->after);
        DiagText(tally->after == 1 ? " data record" : " data records");
        DiagText(" from this line on follow the termination record at line ");
        DiagNumber(tally->after_termination);
        DiagText(
            ", after which tavorin reads nothing: to merge files, leave out each one's termination record but the "
            "last's (or let srec_cat merge them: srec_cat a.s19 b.s19 -o all.s19)");
        DiagEnd("after-termination");
    }
    if (tally->out_of_order) {
        DiagBegin(tally->order_line, SEVERITY_NOTE);
        DiagText("the data records are not in address order: ");
        DiagNumber(tally->out_of_order);
        DiagText(tally->out_of_order == 1 ? " lies" : " lie");
        DiagText(" below the record before, the first here; tavorin writes them in address order");
        DiagEnd("order");
    }
}
