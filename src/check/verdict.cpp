/*
 * Feeds each read to ScanLine until the scan ends, then latches how and where. Stored records and
 * headers let it run on, a termination record ends it silently, and a rejection writes one
 * diagnostic. ModelStart comes first and the reads follow in stream order, since the scan's type
 * and the stored count carry over between them.
 */
#include "verdict.h"

#include "diagnostics.h"

void ModelStart(TavorinModel *model)
{
    model->type = 0;
    model->stored = 0;
    model->decided = 0;
    model->step = SCAN_STORE;
    model->line = 0;
    model->last_line = 0;
}

static void SayInvalid(const TextLine *read, const char *head, unsigned long long line)
{
    DiagText("tavorin rejects the file here (\" ERROR: Invalid S-Record Format.\"): ");
    // The order of these tests picks the reason told when several outcome bits are set: a NUL
    // before a cut, a cut before the end of the input.
    if (read->outcome & TEXT_NUL) {
        DiagText("the line holds a NUL");
    } else if (read->outcome & TEXT_CUT) {
        DiagText("the line is longer than tavorin reads at once (");
        DiagNumber(TEXT_READ_MAX - 1);
        DiagText(" characters and its line feed, carriage returns not counted)");
    } else if (read->outcome & TEXT_END && read->length == 0) {
        DiagText(line > 1 ? "the input ends after this line without a termination record (S7, S8 or S9)"
                          : "the input is empty: it has no termination record (S7, S8 or S9)");
    } else if (read->outcome & TEXT_END && head[0] == 'S') {
        DiagText("the input ends in this line, without a termination record (S7, S8 or S9)");
    } else if (read->length == 0) {
        DiagText("the line is empty");
    } else {
        DiagText("the line does not begin with 'S' but with ");
        DiagCharacter(head[0]);
    }
}

static void SayTooLarge(const TavorinModel *model, const TextLine *read)
{
    DiagText("tavorin rejects the file here (\" ERROR: S-Record is too large\"): it stores at most ");
    DiagNumber(RECORD_MAX);
    DiagText(" records (every record but headers and the termination record, S5 and S6 included), the last at line ");
    DiagNumber(model->last_line);
    DiagText(read->outcome & TEXT_END && read->length == 0 ? ", and the input ends without a termination record"
                                                           : ", and this line is no termination record");
}

void ModelRead(TavorinModel *model, const TextLine *read, unsigned long long line)
{
    if (model->decided) return;
    char scratch[KEY_READ];
    const char *head = LineHead(read, scratch);
    ScanStep step = ScanLine(read, head, &model->type, model->stored);
    if (step == SCAN_STORE) {
        model->stored++;
        model->last_line = line;
        return;
    }
    if (step == SCAN_HEADER) return;
    model->decided = 1;
    model->step = step;
    // The end of the input after a last line feed belongs to the last line.
    model->line = read->outcome & TEXT_END && read->length == 0 && line > 1 ? line - 1 : line;
    if (step == SCAN_TERMINATION) return;
    DiagBegin(model->line, SEVERITY_ERROR);
    if (step == SCAN_TOO_LARGE)
        SayTooLarge(model, read);
    else
        SayInvalid(read, head, line);
    DiagEnd("tavorin");
}

const char *ModelMessage(const TavorinModel *model)
{
    // Meant for a rejection: every step but SCAN_TOO_LARGE gives the format message.
    return model->step == SCAN_TOO_LARGE ? " ERROR: S-Record is too large" : " ERROR: Invalid S-Record Format.";
}
