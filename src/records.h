// What tavorin decides about one line of its input, as a read of the text
// stream gives it: its first characters, its type, whether it is the
// termination record, its address key, and what the scan does with it.
// tavorin's scan and tavorin-check's model of it both use these, so that the
// check's verdict is the program's own.  They are small and called once a
// line, so they live here, inline.
#ifndef TAVORIN_RECORDS_H
#define TAVORIN_RECORDS_H

#include <string.h>

#include "keysort.h"
#include "textio.h"

// The most records tavorin stores: every record but headers and the
// termination record, count records (S5, S6) included.
enum { RECORD_MAX = 5000 };
static_assert((int)RECORD_MAX <= (int)KEYS_MAX, "the key sort takes every record");

// A key is made of the line's characters 0 to 11 at most.
enum { KEY_READ = 12 };

// Characters 0 to 11 of a line as one read stores them: those read, the
// line feed, then NULs, so that no text of another line reaches a key.
static inline const char *LineHead(const TextLine *line, char *head)
{
    if (line->length >= KEY_READ) return line->text;
    memset(head, 0, KEY_READ);
    memcpy(head, line->text, (size_t)line->length);
    if (line->outcome & TEXT_LF) head[line->length] = '\n';
    return head;
}

// Spaces and tabs at the end of a line are no part of its record.
static inline int IsBlank(char c) { return c == ' ' || c == '\t'; }

static inline int IsTermination(char type) { return type == '9' || type == '8' || type == '7'; }

// Fills key positions 0-7 from the record line's characters 0 to 11
// (LineHead).
static inline void SetAddressKey(char *key, const char *line)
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
    case '3': memcpy(key, line + 4, 8); break;
    case '5':
    case '6':
        // Count records sort after the data records they count.
        key[1] = COUNT_MARK;
        break;
    default: break;
    }
}

// What the scan does with a line read.
enum ScanStep {
    SCAN_TERMINATION,   // the termination record: the scan ends, the input is accepted
    SCAN_TOO_LARGE,     // rejected: " ERROR: S-Record is too large"
    SCAN_INVALID,       // rejected: " ERROR: Invalid S-Record Format."
    SCAN_HEADER,        // a header record, copied to the output at once
    SCAN_STORE          // any other record, stored and sorted
};

// The scan's decision on the line read, whose characters 0 to 11 are
// `head` (LineHead), with `stored` records stored before it.  `type` is the
// type of the line read last, which a read that finds nothing leaves as it
// was; it is updated here.
static inline ScanStep ScanLine(const TextLine *line, const char *head, char *type, int stored)
{
    if (line->length || line->outcome & TEXT_LF) *type = head[1];
    int bad = line->outcome & (TEXT_CUT | TEXT_NUL);
    if (!bad && IsTermination(*type)) return SCAN_TERMINATION;
    if (stored == RECORD_MAX) return SCAN_TOO_LARGE;
    if (head[0] != 'S' || line->outcome & TEXT_END || bad) return SCAN_INVALID;
    return *type == '0' ? SCAN_HEADER : SCAN_STORE;
}

#endif
