// Sorting the records' address keys.
//
// A key is KEY_SIZE characters: the record's address in characters 0-7 (a
// record without one has NULs there, a count record COUNT_MARK at position
// 1), its record number in 8-11 as four decimal digits, and a NUL.  Keys are
// ordered by sort_function, the one definition of their order.  The sort
// checks the order, and sorts keys whose addresses are all hexadecimal
// digits, in that order without calling the comparison; it orders the rest
// with it.
#ifndef TAVORIN_KEYSORT_H
#define TAVORIN_KEYSORT_H

enum { KEY_SIZE = 13, KEY_NUMBER = 8 };
enum { KEYS_MAX = 5000 };   // the most keys one sort takes
const char COUNT_MARK = '#';

// The order of two keys, given as pointers as qsort's comparison takes them:
// keys without an address first, then the keys with one, by address, a
// letter a to z counting as its upper case, then the count records; equal
// addresses by record number.  Negative, zero or positive.
int sort_function(const void *a, const void *b);

// Sorts keys[0] to keys[count - 1], key i being record i's, into the order
// of sort_function.  The keys are not moved: SortedRecord tells the order.
void SortKeys(const char (*keys)[KEY_SIZE], unsigned count);

// Whether the keys were in order already: record i at position i.
int SortedInInputOrder(void);

// The record number at `position` in the sorted order.
unsigned SortedRecord(unsigned position);

#endif
