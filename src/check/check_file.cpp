#include "check_file.h"

#include "../os_memory.h"
#include "../textio.h"
#include "diagnostics.h"
#include "grow.h"
#include "output.h"
#include "overlap.h"
#include "record_checks.h"
#include "verdict.h"

static void Unreadable(const char *name, const char *why, const char *reason)
{
    OutText(name);
    OutText(": error: ");
    OutText(why);
    if (reason) {
        OutText(": ");
        OutText(reason);
    }
    OutText("\n");
}

static void PutCount(const char *label, unsigned long long n, int *first)
{
    if (!n) return;
    OutText(*first ? " " : ", ");
    OutText(label);
    OutText(" ");
    OutNumber(n);
    *first = 0;
}

static void Summary(const char *name, const FileTally *tally, const TavorinModel *model)
{
    OutText(name);
    OutText(": ");
    OutNumber(tally->lines);
    OutText(tally->lines == 1 ? " line; records:" : " lines; records:");
    int first = 1;
    for (int type = 0; type < 10; type++) {
        char label[3] = {'S', (char)('0' + type), 0};
        PutCount(label, tally->by_type[type], &first);
    }
    PutCount("other lines", tally->other, &first);
    if (first) OutText(" none");
    if (tally->loaded) {
        OutText("; data ");
        OutHex(tally->low, 8);
        OutText("-");
        OutHex(tally->high, 8);
    }
    if (model->decided && model->step == SCAN_TERMINATION) {
        OutText("; tavorin converts it");
    } else {
        OutText("; tavorin rejects it at line ");
        OutNumber(model->line);
    }
    OutText("; ");
    OutNumber(DiagErrors());
    OutText(DiagErrors() == 1 ? " error, " : " errors, ");
    OutNumber(DiagWarnings());
    OutText(DiagWarnings() == 1 ? " warning, " : " warnings, ");
    OutNumber(DiagNotes());
    OutText(DiagNotes() == 1 ? " note\n" : " notes\n");
}

static int last_verdict = -1;

int CheckedVerdict(void) { return last_verdict; }

int CheckFile(const char *name)
{
    last_verdict = -1;
    TextIn *in = TextOpenIn(name);
    if (!in) {
        Unreadable(name, "cannot open it", OsOpenFailure(name));
        return 2;
    }
    DiagReset();
    TavorinModel model;
    ModelStart(&model);
    FileTally tally;
    TallyStart(&tally);
    // A line longer than one read is joined from its pieces here.
    static Grow joined;
    joined.used = 0;
    unsigned long long line = 1;
    int failed = 0;
    TextPos line_pos = 0;
    for (;;) {
        if (!joined.used) line_pos = TextTell(in);
        TextLine read;
        TextGetLine(in, &read);
        if (read.outcome & TEXT_FAILED) {
            failed = 1;
            break;
        }
        ModelRead(&model, &read, line);
        int whole = !(read.outcome & TEXT_CUT);
        if (!whole || joined.used) {
            if (!GrowAppend(&joined, read.text, (size_t)read.length)) OutOfMemory();
            if (!whole) continue;
        }
        const char *text = joined.used ? joined.data : read.text;
        unsigned long long length = joined.used ? joined.used : (unsigned long long)read.length;
        if (length || read.outcome & TEXT_LF) {
            tally.lines = line;
            unsigned long long termination = model.decided && model.step == SCAN_TERMINATION && model.line < line ? model.line
                                                                                                                  : 0;
            RecordLine record = {text, length, line, line_pos, joined.used ? 0 : read.length};
            CheckRecord(&tally, &record, termination);
        }
        joined.used = 0;
        if (read.outcome & TEXT_END) break;
        line++;
    }
    // Every line checked must be the file's as it was opened.
    // The overlaps read lines again: before the check that the file is
    // as it was.
    if (!failed) OverlapSweep(in);
    int changed = failed || TextChanged(in);
    TextCloseIn(in);
    if (changed) {
        OverlapForget();
        DiagReset();
        Unreadable(name, failed ? "reading it failed" : "it changed while it was read", 0);
        return 2;
    }
    TallyEnd(&tally);
    last_verdict = model.decided && model.step == SCAN_TERMINATION ? 0 : 2;
    DiagWrite(name);
    Summary(name, &tally, &model);
    int status = DiagErrors() ? 1 : 0;
    DiagReset();
    return status;
}
