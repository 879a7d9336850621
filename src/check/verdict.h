// The model of tavorin's verdict on a file: each read of the text stream
// goes through the scan's own rules (records.h), as tavorin's scan takes
// it, until the scan would end: at the termination record (converted) or
// at the line that rejects the file, which gets a [tavorin] error saying
// why.  The reads are the stream's own (TextGetLine), so a line longer than
// one read arrives in the pieces tavorin sees.
#ifndef TAVORIN_CHECK_VERDICT_H
#define TAVORIN_CHECK_VERDICT_H

#include "../records.h"

struct TavorinModel {
    char type;                      // the scan's type of the line read last
    int stored;                     // records stored
    int decided;                    // the scan has ended
    ScanStep step;                  // how, once decided
    unsigned long long line;        // at which line, once decided
    unsigned long long last_line;   // the line of the record stored last
};

void ModelStart(TavorinModel *model);
// Takes one read, a piece of line `line` (the first piece, or one after a
// cut); does nothing once decided.  The end of the input after a last line
// feed is read as line lines + 1 and is told at the last line.
void ModelRead(TavorinModel *model, const TextLine *read, unsigned long long line);
// The rejection's message, as tavorin writes it, without its line ends.
const char *ModelMessage(const TavorinModel *model);

#endif
