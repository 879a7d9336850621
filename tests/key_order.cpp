// The key sort against the one definition of the order, sort_function, and
// sort_function against a table of awkward keys written in the order they
// must take.  The keys are arranged so that each way of the sort is taken:
// keys already in order, in reverse order, packed keys (few and many bits
// differing) and the merge sort for keys that do not pack.
//   key_order      (exit status 0: all held; 1: a failure, printed)
// Plain C library only, so that it builds wherever the program does.
#include <stdio.h>
#include <string.h>

#include "keysort.h"

namespace
{

// Address characters as the scan stores them (NULs after the first NUL), in
// ascending order; `tie` marks an address that folds to the one before it,
// so that the two go in record-number order.
struct Entry {
    char address[KEY_NUMBER + 1];
    int tie;
};

const Entry kTable[] = {
    {"", 0},   // no address: S4, S7 and other types, a short S3 line
    {"", 1},
    {"\n", 0},   // an S3 line that ends after its count
    {" 1", 0},
    {"0000", 0},   // an S1 line that ends after its type
    {"0000\n", 0},
    {"00000000", 0},
    {"00000001", 0},
    {"00000009", 0},
    {"0000000A", 0},
    {"0000000a", 1},
    {"0000000F", 0},
    {"0000000f", 1},
    {"0000000G", 0},      // the last character only not a digit
    {"0000000\x80", 0},   // or with the high bit
    {"000000FF", 0},
    {"00000100", 0},
    {"00000@00", 0},   // '@' is just below 'A'
    {"00000G00", 0},
    {"00000g00", 1},
    {"0000AB00", 0},
    {"0000ab00", 1},
    {"0000Ab00", 1},
    {"0000FF00", 0},
    {"0000ZZ00", 0},
    {"0000zz00", 1},
    {"0000[[00", 0},   // '[' is just above 'Z'
    {"0000``00", 0},   // '`' is just below 'a'
    {"0000{{00", 0},   // '{' is just above 'z'
    {"0000~~00", 0},
    {"0000\x7f\x7f"
     "00",
     0},
    {"0000\x80\x80"
     "00",
     0},
    {"0000\xc1\xc1"
     "00",
     0},   // 'A' with the high bit: no letter
    {"0000\xe1\xe1"
     "00",
     0},   // 'a' with the high bit: not folded
    {"0000\xff\xff"
     "00",
     0},
    {"00FFFFFF", 0},
    {"01000000", 0},
    {"7FFFFFFF", 0},
    {"80000000", 0},
    {"FFFFFFFE", 0},
    {"FFFFFFFF", 0},
    {"ffffffff", 1},
    {"G0000000", 0},
    {"\x80", 0},
    {"\0#", 0},   // count records (S5, S6): the count mark
    {"\0#", 1},
};
const unsigned kEntries = sizeof kTable / sizeof kTable[0];

char keys[KEYS_MAX][KEY_SIZE];
int failures;

unsigned random_state = 12345;
// A number below `below`, at most 2^24.
unsigned Random(unsigned below)
{
    random_state = random_state * 1103515245u + 12345u;
    return (random_state >> 8) % below;
}

unsigned Random32(void) { return Random(1u << 16) << 16 | Random(1u << 16); }

int IsHex(const char *address)
{
    for (int i = 0; i < KEY_NUMBER; i++)
        if (!address[i] || !strchr("0123456789ABCDEFabcdef", address[i])) return 0;
    return 1;
}

void SetKey(unsigned i, const char *address)
{
    memset(keys[i], 0, KEY_SIZE);
    memcpy(keys[i], address, KEY_NUMBER);
    unsigned number = i;   // as "%04d" writes it
    for (int d = 3; d >= 0; d--, number /= 10) keys[i][KEY_NUMBER + d] = (char)('0' + number % 10);
}

void ShowKey(unsigned i)
{
    printf("  key %4u:", i);
    for (int c = 0; c < KEY_SIZE; c++) printf(" %02x", (unsigned char)keys[i][c]);
    printf("\n");
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Sorts keys[0, n) and checks the result: every record once, each key
// before the next by sort_function.
void SortAndCheck(const char *what, unsigned n, int expect_input_order)
{
    SortKeys(keys, n);
    static unsigned char seen[KEYS_MAX];
    memset(seen, 0, sizeof seen);
    for (unsigned p = 0; p < n; p++) {
        unsigned r = SortedRecord(p);
        if (r >= n || seen[r]) {
            printf("FAIL %s: position %u gives record %u, which is no record or a second time\n", what, p, r);
            failures++;
            return;
        }
        seen[r] = 1;
        if (p == 0) continue;
        unsigned q = SortedRecord(p - 1);
        if (sort_function(keys[q], keys[r]) >= 0) {
            printf("FAIL %s: out of order at position %u of %u\n", what, p, n);
            ShowKey(q);
            ShowKey(r);
            failures++;
            return;
        }
    }
    if (expect_input_order && !SortedInInputOrder()) {
        printf("FAIL %s: keys in order not taken as in order\n", what);
        failures++;
    }
}

// sort_function against the table: for two keys of the same record number,
// the table's order, equal for ties.
void CheckDefinition(void)
{
    for (unsigned a = 0; a < kEntries; a++) {
        for (unsigned b = 0; b < kEntries; b++) {
            char x[KEY_SIZE] = {0}, y[KEY_SIZE] = {0};
            memcpy(x, kTable[a].address, KEY_NUMBER);
            memcpy(y, kTable[b].address, KEY_NUMBER);
            memcpy(x + KEY_NUMBER, "0007", 4);
            memcpy(y + KEY_NUMBER, "0007", 4);
            // The entries from lo to hi are one address when every one after lo is a tie.
            unsigned lo = a < b ? a : b, hi = a < b ? b : a, k = lo + 1;
            while (k <= hi && kTable[k].tie) k++;
            int expected = k > hi ? 0 : Sign((int)a - (int)b);
            if (Sign(sort_function(x, y)) != expected) {
                printf("FAIL sort_function: entries %u and %u give %d, the table %d\n", a, b, Sign(sort_function(x, y)),
                       expected);
                failures++;
            }
        }
    }
}

// Table entries in the arrangement `order`, n of them.
void Arrange(const char *what, const unsigned *order, unsigned n, int expect_input_order)
{
    for (unsigned i = 0; i < n; i++) SetKey(i, kTable[order[i]].address);
    SortAndCheck(what, n, expect_input_order);
}

void Shuffle(unsigned *v, unsigned n)
{
    for (unsigned i = n; i > 1; i--) {
        unsigned j = Random(i), t = v[i - 1];
        v[i - 1] = v[j];
        v[j] = t;
    }
}

// n keys of hexadecimal addresses from base on, spread over `span` values
// (so many bits differ), written in upper, lower or mixed case, with
// addresses repeated now and then; ascending, descending or shuffled.
void HexKeys(const char *what, unsigned n, unsigned base, unsigned span, int arrangement)
{
    static unsigned value[KEYS_MAX];
    for (unsigned i = 0; i < n; i++) value[i] = i && Random(8) == 0 ? value[i - 1] : base + Random32() % span;
    if (arrangement != 0) {
        // Insertion sort is enough for a test; ascending, then reversed when asked.
        for (unsigned i = 1; i < n; i++)
            for (unsigned j = i; j > 0 && value[j - 1] > value[j]; j--) {
                unsigned t = value[j];
                value[j] = value[j - 1];
                value[j - 1] = t;
            }
        if (arrangement < 0)
            for (unsigned i = 0; i < n / 2; i++) {
                unsigned t = value[i];
                value[i] = value[n - 1 - i];
                value[n - 1 - i] = t;
            }
    }
    for (unsigned i = 0; i < n; i++) {
        char address[KEY_NUMBER + 1];
        snprintf(address, sizeof address, Random(3) == 0 ? "%08x" : "%08X", value[i]);
        unsigned c = Random(8);
        if (address[c] >= 'A') address[c] = (char)(address[c] ^ 0x20);   // the other case
        SetKey(i, address);
    }
    SortAndCheck(what, n, arrangement > 0);
}

// KEYS_MAX keys that do not pack (a letter past F among hexadecimal
// digits), shuffled: the merge sort takes the whole table, its last merge
// ending at the table's last key.
void KeysThatDoNotPack(void)
{
    for (unsigned i = 0; i < KEYS_MAX; i++) {
        char address[KEY_NUMBER + 1];
        snprintf(address, sizeof address, "%07X", Random32() % 0x10000000u);
        address[7] = "GHXYZ"[Random(5)];
        SetKey(i, address);
    }
    SortAndCheck("5000 keys that do not pack", KEYS_MAX, 0);
}

}   // namespace

int main(void)
{
    CheckDefinition();

    unsigned order[kEntries], n = 0;
    for (unsigned e = 0; e < kEntries; e++) order[e] = e;
    for (unsigned k = 0; k <= 2; k++) Arrange("the first entries in order", order, k, 1);
    Arrange("the table in order", order, kEntries, 1);
    // Every two entries, either way round: the order check decides alone.
    for (unsigned a = 0; a < kEntries; a++)
        for (unsigned b = 0; b < kEntries; b++) {
            unsigned two[2] = {a, b};
            Arrange("two entries", two, 2, a <= b);
        }

    // Reversed: the keys fall strictly, so no two may tie.
    for (unsigned e = kEntries; e-- > 0;)
        if (e + 1 == kEntries || !kTable[e + 1].tie) order[n++] = e;
    Arrange("the table reversed, one entry an address", order, n, 0);

    // The entries that pack, and all of them, in many arrangements.
    unsigned packing[kEntries], packs = 0, other = 0;
    for (unsigned e = 0; e < kEntries; e++) {
        if (IsHex(kTable[e].address) || !kTable[e].address[0]) packing[packs++] = e;
        if (strcmp(kTable[e].address, "G0000000") == 0) other = e;
    }
    for (int round = 0; round < 200; round++) {
        for (unsigned e = 0; e < kEntries; e++) order[e] = e;
        Shuffle(order, kEntries);
        Arrange("the table shuffled", order, kEntries, 0);
        Shuffle(packing, packs);
        Arrange("the hexadecimal entries shuffled", packing, packs, 0);
        // A few, and one key that does not pack among them.
        Arrange("three hexadecimal entries", packing, 3, 0);
        order[0] = packing[0];
        order[1] = packing[1];
        order[2] = other;
        Arrange("two hexadecimal entries and one other", order, 3, 0);
        // The hexadecimal entries and one entry that does not pack (a
        // character that is no digit, or has the high bit set, in any
        // place), which must keep them all from the packed sort.
        for (unsigned e = 0; e < kEntries; e++) {
            if (IsHex(kTable[e].address) || !kTable[e].address[0]) continue;
            for (unsigned i = 0; i < packs; i++) order[i] = packing[i];
            order[packs] = e;
            Shuffle(order, packs + 1);
            Arrange("the hexadecimal entries and one that does not pack", order, packs + 1, 0);
        }
    }

    // Many keys: few bits differing (the narrow packing), many (the wide),
    // each ascending, descending and shuffled.
    for (int arrangement = -1; arrangement <= 1; arrangement++) {
        HexKeys("5000 nearby addresses", KEYS_MAX, 0x10000, 80000, arrangement);
        HexKeys("5000 addresses anywhere", KEYS_MAX, 0, 0xFFFFFFFFu, arrangement);
        HexKeys("5000 addresses above 2 GiB", KEYS_MAX, 0x80000000u, 0x7FFFFFFFu, arrangement);
        HexKeys("300 addresses, two values", 300, 0xFFFF, 2, arrangement);
    }
    KeysThatDoNotPack();

    if (failures) {
        printf("key_order: %d failures\n", failures);
        return 1;
    }
    printf("key_order: the sort and the table agree with sort_function\n");
    return 0;
}
