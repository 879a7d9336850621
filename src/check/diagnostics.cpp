#include "diagnostics.h"

#include <stdlib.h>
#include <string.h>

#include "grow.h"
#include "output.h"

struct Diagnostic {
    unsigned long long line;
    size_t text;     // where its text starts in `texts`
    size_t length;   // and how long it is, its line feed included
};

static Grow texts;         // "error: TEXT [CODE]\n", one after another
static Grow diagnostics;   // Diagnostic, in the order found
static size_t begun;       // where the diagnostic being written starts
static unsigned long long begun_line;
static unsigned long long counts[3];
static int warnings_are_errors;

void DiagnosticsStrict(int strict) { warnings_are_errors = strict; }

static void Add(const char *text, size_t n)
{
    if (!GrowAppend(&texts, text, n)) OutOfMemory();
}

void DiagText(const char *text) { Add(text, strlen(text)); }

void DiagBegin(unsigned long long line, Severity severity)
{
    static const char *const names[] = {"error: ", "warning: ", "note: "};
    if (severity == SEVERITY_WARNING && warnings_are_errors) severity = SEVERITY_ERROR;
    counts[severity]++;
    begun = texts.used;
    begun_line = line;
    DiagText(names[severity]);
}

void DiagNumber(unsigned long long value)
{
    char text[24];
    Add(text, FormatNumber(text, value));
}

void DiagHex(unsigned long long value, int digits)
{
    char text[24];
    Add(text, FormatHex(text, value, digits));
}

void DiagCharacter(char c)
{
    unsigned char u = (unsigned char)c;
    if (u == 0) {
        DiagText("NUL");
    } else if (u < 0x20 || u >= 0x7F) {
        DiagHex(u, 2);
    } else {
        char quoted[3] = {'\'', c, '\''};
        Add(quoted, 3);
    }
}

void DiagEnd(const char *code)
{
    DiagText(" [");
    DiagText(code);
    DiagText("]\n");
    Diagnostic d = {begun_line, begun, texts.used - begun};
    if (!GrowAppend(&diagnostics, &d, sizeof d)) OutOfMemory();
}

unsigned long long DiagErrors(void) { return counts[SEVERITY_ERROR]; }
unsigned long long DiagWarnings(void) { return counts[SEVERITY_WARNING]; }
unsigned long long DiagNotes(void) { return counts[SEVERITY_NOTE]; }

// By line, then in the order found (which the texts' places keep).
static int ByLine(const void *a, const void *b)
{
    const Diagnostic *x = (const Diagnostic *)a, *y = (const Diagnostic *)b;
    if (x->line != y->line) return x->line < y->line ? -1 : 1;
    return x->text < y->text ? -1 : x->text > y->text;
}

void DiagWrite(const char *file)
{
    Diagnostic *all = (Diagnostic *)(void *)diagnostics.data;
    size_t n = diagnostics.used / sizeof(Diagnostic);
    int in_order = 1;
    for (size_t i = 1; i < n && in_order; i++) in_order = ByLine(&all[i - 1], &all[i]) < 0;
    if (!in_order) qsort(all, n, sizeof *all, ByLine);
    for (size_t i = 0; i < n; i++) {
        OutText(file);
        OutText(":");
        OutNumber(all[i].line);
        OutText(": ");
        OutPut(texts.data + all[i].text, all[i].length);
    }
}

void DiagReset(void)
{
    texts.used = diagnostics.used = 0;
    counts[0] = counts[1] = counts[2] = 0;
}
