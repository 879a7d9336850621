// Coverage-guided fuzzing of the whole conversion: each input is written to a
// file, the real program runs on it in this process, and its output, console
// text and exit status are checked against a plain model of the conversion
// written here from the rules, not from the program.  Then tavorin-check
// reads the same file: its verdict must be the program's.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../src/check/check_file.h"
#include "../src/check/output.h"
#include "../src/tavorin.h"

namespace
{

const char kInvalid[] = " ERROR: Invalid S-Record Format.\n\r";
const char kTooLarge[] = " ERROR: S-Record is too large\n\r";
// The rules' limits, the model's own: the program's are its build's.
const size_t kRecordMax = 5000;
const size_t kReadMax = 199;

struct Line {
    std::string text;   // carriage returns dropped, line feed kept
    bool bad;           // longer than one read, or holds a NUL
};

struct Expected {
    int status;
    std::string output;
    std::string console;
};

std::vector<Line> SplitLines(const uint8_t *data, size_t size)
{
    std::vector<Line> lines;
    std::string cur;
    for (size_t i = 0; i < size && data[i] != 26; i++) {
        if (data[i] == '\r') continue;
        cur += (char)data[i];
        if (data[i] == '\n') {
            lines.push_back({cur, false});
            cur.clear();
        }
    }
    if (!cur.empty()) lines.push_back({cur, false});
    for (Line &l : lines) l.bad = l.text.size() > kReadMax || l.text.find('\0') != std::string::npos;
    return lines;
}

std::string Crlf(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

char At(const std::string &s, size_t i) { return i < s.size() ? s[i] : '\0'; }

unsigned HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return (unsigned)(c - 'a' + 10);
}

unsigned PairValue(const std::string &s, size_t i)
{
    return (HexValue((unsigned char)s[i]) * 16 + HexValue((unsigned char)s[i + 1])) & 0xFF;
}

std::string Hex2(unsigned v)
{
    char b[3];
    snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

// S2 -> S3 and S8 -> S7: count + 1, "00" before the address, checksum - 1.
// Spaces and tabs at the end of the line are no part of the record: the
// record is widened without them, and they follow it unchanged.
std::string Widened(const std::string &line, char type)
{
    bool lf = !line.empty() && line.back() == '\n';
    std::string body = lf ? line.substr(0, line.size() - 1) : line;
    size_t end = body.find_last_not_of(" \t");
    std::string record = end == std::string::npos ? "" : body.substr(0, end + 1);
    std::string blanks = body.substr(record.size());
    if (record.size() < 4) return line;
    // Only character 1 changes type: the first is kept, whatever it is.
    std::string w = record.substr(0, 1) + type + Hex2(PairValue(record, 2) + 1) + "00" + record.substr(4);
    w.replace(w.size() - 2, 2, Hex2(PairValue(w, w.size() - 2) - 1));
    w += blanks;
    return lf ? w + "\n" : w;
}

struct Stored {
    std::string text;
    int rank;              // 0 other types, 1 data, 2 count records
    std::string address;   // folded to upper case
};

Expected Model(const uint8_t *data, size_t size)
{
    std::vector<Line> lines = SplitLines(data, size);
    Expected e{0, "", ""};
    std::vector<Stored> stored;
    const Line *termination = 0;
    for (size_t i = 0; i < lines.size() && !termination; i++) {
        const Line &l = lines[i];
        char type = At(l.text, 1);
        if (!l.bad && (type == '9' || type == '8' || type == '7')) {
            termination = &l;
            break;
        }
        if (stored.size() == kRecordMax) return {2, e.output, kTooLarge};
        // A read that stops at its limit has not met the end of the input,
        // even when nothing follows.
        bool ended = l.text.back() != '\n' && l.text.size() < kReadMax;
        if (l.text[0] != 'S' || ended || l.bad) return {2, e.output, kInvalid};
        if (type == '0') {
            e.output += Crlf(l.text);
            continue;
        }
        Stored s{l.text, 0, ""};
        // The address: the line's characters from 4 on that exist, padded
        // to eight with zeros in front for S1 and S2.
        size_t pad = type == '1' ? 4 : type == '2' ? 2 : 0;
        if (type == '1' || type == '2' || type == '3')
            s.address = std::string(pad, '0') + l.text.substr(std::min<size_t>(4, l.text.size()), 8 - pad);
        for (char &c : s.address)
            if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        s.rank = type == '5' || type == '6' ? 2 : s.address.empty() ? 0 : 1;
        stored.push_back(s);
    }
    if (!termination) return {2, e.output, stored.size() == kRecordMax ? kTooLarge : kInvalid};
    std::stable_sort(stored.begin(), stored.end(), [](const Stored &a, const Stored &b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return std::lexicographical_compare(a.address.begin(), a.address.end(), b.address.begin(), b.address.end(),
                                            [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
    });
    for (const Stored &s : stored) e.output += Crlf(At(s.text, 1) == '2' ? Widened(s.text, '3') : s.text);
    const std::string &t = termination->text;
    e.output += Crlf(At(t, 1) == '8' ? Widened(t, '7') : t);
    return e;
}

std::string Slurp(const char *name)
{
    std::string s;
    FILE *f = fopen(name, "rb");
    if (!f) return "(missing)";
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

int saved_stdout = -1, saved_stderr = -1;

void Fail(const char *what, const std::string &expected, const std::string &actual)
{
    dup2(saved_stderr, 2);
    dup2(saved_stdout, 1);
    fprintf(stderr, "oracle: %s differs\n--- expected (%zu bytes)\n", what, expected.size());
    fwrite(expected.data(), 1, std::min<size_t>(expected.size(), 2000), stderr);
    fprintf(stderr, "\n--- actual (%zu bytes)\n", actual.size());
    fwrite(actual.data(), 1, std::min<size_t>(actual.size(), 2000), stderr);
    fprintf(stderr, "\n");
    abort();
}

void RedirectTo(int fd, const char *name)
{
    int f = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(f, fd);
    close(f);
}

// The key sort, whichever of its ways it took, against the order's one
// definition: the sorted records are the stored ones, each key before the next.
void CheckKeyOrder()
{
    std::vector<bool> seen(loopcount);
    for (unsigned p = 0; p < loopcount; p++) {
        unsigned r = SortedRecord(p);
        if (r >= loopcount || seen[r]) Fail("key sort", "each record once", "record " + std::to_string(r));
        seen[r] = true;
        if (p && sort_function(faddr[SortedRecord(p - 1)], faddr[r]) >= 0)
            Fail("key sort", "keys in sort_function's order", "keys out of order at " + std::to_string(p));
    }
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Each input is a few files: in memory (/dev/shm) they cost far less.
    char shm[] = "/dev/shm/tavorin-fuzz-XXXXXX", tmp[] = "/tmp/tavorin-fuzz-XXXXXX";
    char *dir = mkdtemp(shm);
    if (!dir) dir = mkdtemp(tmp);
    if (!dir || chdir(dir) != 0) abort();
    saved_stdout = dup(1);
    saved_stderr = dup(2);
    // Sanitizer reports must reach the real standard error, not the console file.
    __sanitizer_set_report_fd(reinterpret_cast<void *>((intptr_t)saved_stderr));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fopen("in.s19", "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    unlink("~new.s19");
    // The program's state, as a fresh process starts with it.
    memset(faddr, 0, sizeof faddr);
    memset(filepos, 0, sizeof filepos);
    memset(filebytes, 0, sizeof filebytes);
    memset(filelen, 0, sizeof filelen);
    memset(srbuf, 0, sizeof srbuf);
    loopcount = 0;
    stype = 0;
    fin = 0;
    fout = 0;

    RedirectTo(1, "stdout.txt");
    RedirectTo(2, "console.txt");
    char arg0[] = "tavorin", arg1[] = "in.s19";
    char *argv[] = {arg0, arg1, 0};
    int status = TavorinMain(2, argv);
    dup2(saved_stdout, 1);
    dup2(saved_stderr, 2);
    if (status == 0) CheckKeyOrder();

    Expected e = Model(data, size);
    if (status != e.status) Fail("exit status", std::to_string(e.status), std::to_string(status));
    if (Slurp("console.txt") != e.console) Fail("console", e.console, Slurp("console.txt"));
    if (Slurp("stdout.txt") != "") Fail("standard output", "", Slurp("stdout.txt"));
    if (Slurp("~new.s19") != e.output) Fail("~new.s19", e.output, Slurp("~new.s19"));
    if (Slurp("in.s19") != std::string((const char *)data, size)) Fail("input", "unchanged", "changed");

    // tavorin-check on the same input: its model of tavorin's verdict must
    // be tavorin's, its report in its form.
    RedirectTo(1, "check.txt");
    int check_status = CheckFile("in.s19");
    OutFlush();
    dup2(saved_stdout, 1);
    std::string report = Slurp("check.txt");
    bool said = report.find(" [tavorin]\n") != std::string::npos;
    if ((status == 2) != said || CheckedVerdict() != (status == 2 ? 2 : 0))
        Fail("tavorin-check's verdict", status == 2 ? "a [tavorin] error" : "none", report);
    if (check_status != (report.find(": error: ") != std::string::npos ? 1 : 0))
        Fail("tavorin-check's status", "1 with an error, else 0", std::to_string(check_status) + ": " + report);
    return 0;
}
