// The key sort.  Keys already in order (the usual case), or in reverse
// order, need no sort.  Other keys whose addresses are all hexadecimal digits
// are packed into one number each, rank, address value and record number in
// that order of significance, so that comparing the numbers is comparing the
// keys, and the numbers go through a radix sort on the bits in which they
// differ, narrowed to 32 bits when that holds them.  Any other keys are
// sorted by sort_function, with a stable merge sort.  Each table is touched
// only when its case arises: a fresh page of memory costs as much as sorting
// hundreds of keys.
#include "keysort.h"

#include <stdint.h>
#include <string.h>

enum { NUMBER_BITS = 13 };
static_assert(KEYS_MAX <= 1 << NUMBER_BITS, "record numbers fit a packed key");

enum { ORDER_INPUT, ORDER_REVERSED, ORDER_PACKED, ORDER_TABLE };
static int order_kind;
static unsigned key_count;
static uint64_t packed_key[KEYS_MAX];
static uint64_t packed_scratch[KEYS_MAX];
// The sorted keys: 8 bytes each, or 4 when packed_narrow.
static const unsigned char *packed_sorted;
static int packed_narrow;
static unsigned short key_order[KEYS_MAX];
static unsigned short order_scratch[KEYS_MAX];

static uint64_t BigEndian64(uint64_t v)
{
    const uint16_t one = 1;
    unsigned char first;
    memcpy(&first, &one, 1);
    return first ? __builtin_bswap64(v) : v;
}

// 0 for a key without an address, 1 for one with, 2 for a count record.
static unsigned KeyRank(const unsigned char *key) { return key[0] ? 1 : key[1] ? 2 : 0; }

static unsigned FoldedCase(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Keys without an address come first (0), then the data records (1), then
// the count records (2).  Addresses compare character by character, letters
// as their upper case, so that hexadecimal written in either case sorts by
// value; equal addresses keep input order through the record number.  The
// fast paths below give the same order without calling it: the order check
// (InputOrder) and the packed keys (Packed) each stand for it, and
// tests/key_order.cpp holds them to it.
int sort_function(const void *a, const void *b)
{
    const unsigned char *x = (const unsigned char *)a;
    const unsigned char *y = (const unsigned char *)b;
    unsigned rank_x = KeyRank(x), rank_y = KeyRank(y);
    if (rank_x != rank_y) return rank_x < rank_y ? -1 : 1;
    for (unsigned i = 0; i < KEY_NUMBER; i++) {
        unsigned cx = FoldedCase(x[i]), cy = FoldedCase(y[i]);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return memcmp(x + KEY_NUMBER, y + KEY_NUMBER, 4);
}

// The eight address characters as one big-endian number, each folded as
// FoldedCase folds it, so that two folded addresses compare as
// sort_function compares the characters.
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
    return v - (lower >> 2);   // 0x80 >> 2 is the case bit
}

// The folded address as its 32-bit value, when all eight characters are
// hexadecimal digits; -1 otherwise.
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

// Key i packed, or -1 when its address is not hexadecimal.  Keys of a rank
// other than 1 all have the same address part.
static int64_t Packed(const char (*keys)[KEY_SIZE], unsigned i)
{
    const unsigned char *key = (const unsigned char *)keys[i];
    uint64_t rank = KeyRank(key);
    int64_t address = 0;
    if (rank == 1) {
        address = AddressValue(FoldedAddress(key));
        if (address < 0) return -1;
    }
    return (int64_t)((rank << 32 | (uint64_t)address) << NUMBER_BITS | i);
}

// 1 when the keys are in ascending order, -1 when in descending order
// (keys are never equal: they end in their record numbers), 0 otherwise.
// Rank and folded address order any two keys as sort_function does, up to
// their record numbers, which ascend with i.
static int InputOrder(const char (*keys)[KEY_SIZE], unsigned n)
{
    int order = 0;
    const unsigned char *key = (const unsigned char *)keys[0];
    uint64_t last_rank = n ? KeyRank(key) : 0, last_address = n ? FoldedAddress(key) : 0;
    for (unsigned i = 1; i < n; i++) {
        key = (const unsigned char *)keys[i];
        uint64_t rank = KeyRank(key), address = FoldedAddress(key);
        int step = last_rank != rank ? (last_rank < rank ? 1 : -1) : last_address <= address ? 1 : -1;
        if (order == 0) order = step;
        if (step != order) return 0;
        last_rank = rank;
        last_address = address;
    }
    return order ? order : 1;
}

// Fills packed_key; returns the bits of the rank and address part that
// differ between keys, or -1 when some key does not pack.
static int64_t PackKeys(const char (*keys)[KEY_SIZE], unsigned n)
{
    uint64_t any = 0, all = ~(uint64_t)0;
    for (unsigned i = 0; i < n; i++) {
        int64_t key = Packed(keys, i);
        if (key < 0) return -1;
        packed_key[i] = (uint64_t)key;
        any |= (uint64_t)key >> NUMBER_BITS;
        all &= (uint64_t)key >> NUMBER_BITS;
    }
    return (int64_t)(any ^ all);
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

// Packed keys are kept in byte tables, so that narrow keys (below) can
// share the memory of wide ones.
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
static void SortPacked(unsigned n, uint64_t varying)
{
    unsigned char *wide = (unsigned char *)packed_key;
    int low = varying ? __builtin_ctzll(varying) : 0;
    int bits = varying ? 64 - __builtin_clzll(varying) - low : 0;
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

// Stable merge sort of key_order[lo, hi) by sort_function, with
// order_scratch as room; a run already in order is left as it is.
static void MergeSort(const char (*keys)[KEY_SIZE], unsigned lo, unsigned hi)
{
    if (hi - lo < 2) return;
    unsigned mid = lo + (hi - lo) / 2;
    MergeSort(keys, lo, mid);
    MergeSort(keys, mid, hi);
    if (sort_function(keys[key_order[mid - 1]], keys[key_order[mid]]) <= 0) return;
    unsigned a = lo, b = mid, out = lo;
    while (a < mid && b < hi)
        order_scratch[out++] = sort_function(keys[key_order[b]], keys[key_order[a]]) < 0 ? key_order[b++] : key_order[a++];
    while (a < mid) order_scratch[out++] = key_order[a++];
    while (b < hi) order_scratch[out++] = key_order[b++];
    memcpy(key_order + lo, order_scratch + lo, (size_t)(hi - lo) * sizeof key_order[0]);
}

void SortKeys(const char (*keys)[KEY_SIZE], unsigned count)
{
    key_count = count;
    int order = InputOrder(keys, count);
    if (order == 1) {
        order_kind = ORDER_INPUT;
    } else if (order == -1) {
        order_kind = ORDER_REVERSED;
    } else {
        int64_t varying = PackKeys(keys, count);
        if (varying >= 0) {
            SortPacked(count, (uint64_t)varying);
            order_kind = ORDER_PACKED;
        } else {
            for (unsigned i = 0; i < count; i++) key_order[i] = (unsigned short)i;
            MergeSort(keys, 0, count);
            order_kind = ORDER_TABLE;
        }
    }
}

int SortedInInputOrder(void) { return order_kind == ORDER_INPUT; }

unsigned SortedRecord(unsigned position)
{
    switch (order_kind) {
    case ORDER_REVERSED: return key_count - 1 - position;
    case ORDER_PACKED: {
        uint64_t key = packed_narrow ? LoadKey<uint32_t>(packed_sorted, position) : LoadKey<uint64_t>(packed_sorted, position);
        return (unsigned)(key & ((1u << NUMBER_BITS) - 1));
    }
    case ORDER_TABLE: return key_order[position];
    default: return position;
    }
}
