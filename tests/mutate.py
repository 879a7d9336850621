#!/usr/bin/env python3
"""Plants small faults in src/, one at a time, and runs the tests on each.

    python3 tests/mutate.py [--seed N] [--per-file N] [--files F,F] [--jobs N]
                            [--only ID,ID] [--presets P,P] [--tests REGEX]
                            [--list] [--all-presets] [--keep]

Each mutant is one change of the kind a slip makes, found in the source text
by pattern (so the list follows src/ as it changes): a comparison turned
into its neighbour or its opposite, && and || swapped, a condition negated,
an integer constant off by one, + 1 and - 1 swapped, a statement deleted.
Comments, strings, character constants, preprocessor lines and
static_assert are left alone.  The mutants of a file are ordered by a fixed
seed; --per-file takes the first N of each file.  A mutant's ID (FILE:LINE:
COLUMN:OPERATOR) names it as long as its line does not move.

Each mutant is built in its own copy of the tree under build-mutants/ with
the presets of the builds that compile its file, and runs their tests until
one preset's tests fail (at the first test that fails: a mutant that loops
would otherwise cost every test its time limit): release, sanitize,
sanitize-mapped for the POSIX files, windows (under wine) for
os_windows.cpp.  Every step is bounded in
time, and every file it writes in size (RLIMIT_FSIZE).  The report,
build-mutants/report.txt, gives killed, survived and not compiled by file,
and for each mutant the preset and the tests that killed it.
"""
import argparse
import concurrent.futures
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(TOP, "build-mutants")
# This run's own folder (runs at once share nothing): the tree it started
# from, and a folder a mutant with its logs.
WORK = os.path.join(OUT, "run-%d" % os.getpid())

# The presets whose builds compile a file, in the order they run: those of
# the POSIX builds for every file of src/ but the systems' own, which the
# table names (os_wasi.cpp: only the wasi stage builds it, and is left out).
POSIX_PRESETS = ["release", "sanitize", "sanitize-mapped"]
PRESETS = {
    "os_windows.cpp": ["windows"],
    "os_wasi.cpp": [],
}


def presets_of(name):
    return PRESETS.get(name, POSIX_PRESETS)


def source_files():
    """Every source file of src/ and its folders that a build here compiles,
    as a path under src/: the .cpp files, and the headers, whose inline
    functions and constants are code too."""
    found = []
    for root, _, names in os.walk(os.path.join(TOP, "src")):
        for n in names:
            f = os.path.relpath(os.path.join(root, n), os.path.join(TOP, "src"))
            if n.endswith((".cpp", ".h")) and presets_of(f):
                found.append(f)
    return sorted(found)
# Tests that cannot tell a mutant: they use no build, build the sources
# again by themselves (the plain command), or check the packaging.
NOT_RUN = r"^(package|install|build|doc|format|all)/"
STEP_SECONDS = 900      # a configure, a build or a test run
TEST_SECONDS = 120      # one test
FILE_BYTES = 4 << 30    # any one file written (a case makes a sparse 3 GiB input)
LOG_BYTES = 4 << 20     # what a step's output keeps


def masked(text):
    """The text with comments, strings, character constants, preprocessor
    lines and static_asserts blanked out (newlines kept), so that patterns
    match code only, at the same offsets."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    line_start = True
    while i < n:
        c = text[i]
        if line_start and text[i:].lstrip(" \t").startswith("#"):
            j = i
            while True:   # a preprocessor line, with its continuations
                e = text.find("\n", j)
                e = n if e < 0 else e
                if e > 0 and text[e - 1] == "\\":
                    j = e + 1
                    continue
                break
            blank(i, e)
            i = e
            continue
        line_start = False
        if text.startswith("//", i):
            e = text.find("\n", i)
            e = n if e < 0 else e
            blank(i, e)
            i = e
        elif text.startswith("/*", i):
            e = text.find("*/", i + 2)
            e = n if e < 0 else e + 2
            blank(i, e)
            i = e
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            blank(i, j + 1)
            i = j + 1
        elif text.startswith("static_assert", i):
            e = text.find(";", i)
            blank(i, e + 1)
            i = e + 1
        else:
            if c == "\n":
                line_start = True
            i += 1
    return "".join(out)


def close_paren(code, at):
    """The index of the parenthesis that closes the one at `at`."""
    depth = 0
    for k in range(at, len(code)):
        if code[k] == "(":
            depth += 1
        elif code[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


RELATIONAL = {"==": ["!="], "!=": ["=="], "<=": ["<", "=="], ">=": [">", "=="], "<": ["<=", "!="], ">": [">=", "!="]}


def mutants_of(path):
    """(offset, length, replacement, operator) of every mutant of a file."""
    text = open(path, encoding="utf-8").read()
    code = masked(text)
    found = []
    for m in re.finditer(r"<<=|>>=|<<|>>|->|==|!=|<=|>=|<|>", code):
        op = m.group()
        if op not in RELATIONAL:
            continue
        # Angle brackets of templates (LoadKey<uint64_t>, template <typename Word>).
        if op == "<" and re.match(r"<\s*[A-Za-z_]\w*\s*>", code[m.start():]):
            continue
        if op == ">" and re.search(r"(<\s*[A-Za-z_]\w*\s*|template\s*<[^>]*)$", code[max(0, m.start() - 40):m.start()]):
            continue
        for new in RELATIONAL[op]:
            found.append((m.start(), len(op), new, "ror"))
    for m in re.finditer(r"&&|\|\|", code):
        found.append((m.start(), 2, "||" if m.group() == "&&" else "&&", "lcr"))
    for m in re.finditer(r"\b(if|while)\s*\(", code):
        open_at = m.end() - 1
        end = close_paren(code, open_at)
        if end > 0:
            cond = text[open_at + 1:end]
            found.append((open_at + 1, end - open_at - 1, "!(" + cond + ")", "neg"))
    for m in re.finditer(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)([uU]?[lL]{0,2}[uU]?)(?![\w.])", code):
        digits = m.group(1)
        if re.match(r"0\d", digits):   # octal (file modes): left alone
            continue
        value = int(digits, 0)
        for new in sorted({value + 1, value - 1} - {-1}):
            rep = (hex(new).upper().replace("0X", "0x") if digits.lower().startswith("0x") else str(new)) + m.group(2)
            found.append((m.start(), len(m.group()), rep, "con"))
    for m in re.finditer(r"(?<=[\w)\]]) ([+-]) 1\b", code):
        found.append((m.start() + 1, 1, "-" if m.group(1) == "+" else "+", "aor"))
    # A statement deleted: a line that is one expression statement (an
    # assignment, an increment or a call), not a declaration.
    for m in re.finditer(r"(?m)^([ \t]*)([A-Za-z_][\w.\->\[\]* ]*(\+\+|--|[-+|&]?=|\([^;\n]*\))[^;\n]*;)[ \t]*$", code):
        stmt = m.group(2)
        if re.match(r"(return|break|continue|const|static|int|long|unsigned|char|uint\w*|int\w*|DWORD|TextPos|OsFile|"
                    r"TextLine|struct|auto|bool|size_t|ssize_t|wchar_t|Word|double|float|short|else)\b", stmt):
            continue
        if re.match(r"(?!if\b|while\b)[A-Za-z_]\w*\s+\**[A-Za-z_]", stmt):   # TYPE name ...
            continue
        found.append((m.start(2), len(stmt), "{}", "del"))
    return text, found


def line_col(text, offset):
    line = text.count("\n", 0, offset) + 1
    return line, offset - (text.rfind("\n", 0, offset) + 1) + 1


def all_mutants(files, seed, per_file):
    chosen = []
    for name in files:
        path = os.path.join(TOP, "src", name)
        text, found = mutants_of(path)
        items = []
        seen = set()
        for offset, length, rep, op in sorted(found):
            line, col = line_col(text, offset)
            mid = "%s:%d:%d:%s:%s" % (name, line, col, op, rep.replace(" ", "") if op != "neg" else "!")
            if mid in seen:
                continue
            seen.add(mid)
            items.append({"id": mid, "file": name, "offset": offset, "length": length, "replacement": rep,
                          "operator": op, "line": line,
                          "before": text[offset:offset + length], "source": text.splitlines()[line - 1].strip()})
        rng = random.Random("%s/%d" % (name, seed))
        rng.shuffle(items)
        chosen.extend(items[:per_file] if per_file else items)
    return chosen


def limits():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_BYTES, FILE_BYTES))
    os.setpgrp()


def step(cmd, cwd, log, env):
    """Runs one bounded step; its output goes to `log` (cut at LOG_BYTES).
    Returns the exit status (None on the time limit) and the output."""
    with open(log, "wb") as f:
        p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                             preexec_fn=limits)
        kept = bytearray()
        deadline = time.time() + STEP_SECONDS
        timer = None
        try:
            import threading
            timer = threading.Timer(STEP_SECONDS, lambda: os.killpg(p.pid, 9))
            timer.start()
            for chunk in iter(lambda: p.stdout.read(65536), b""):
                if len(kept) < LOG_BYTES:
                    kept += chunk[:LOG_BYTES - len(kept)]
            status = p.wait()
        finally:
            if timer:
                timer.cancel()
        try:
            os.killpg(p.pid, 9)   # anything the step left behind (a wine server)
        except ProcessLookupError:
            pass
        f.write(kept)
        if time.time() > deadline:
            return None, kept.decode("utf-8", "replace")
        return status, kept.decode("utf-8", "replace")


def tracked_files():
    """The tree's files: git's (tracked and new, not ignored), or, in a tree
    that is no checkout of its own (an exported one), every file outside
    the build folders."""
    git = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=TOP, capture_output=True, text=True)
    if git.returncode == 0 and os.path.realpath(git.stdout.strip()) == os.path.realpath(TOP):
        out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=TOP, capture_output=True,
                             text=True, check=True).stdout
        return [f for f in out.splitlines() if f and os.path.isfile(os.path.join(TOP, f))]
    files = []
    for root, dirs, names in os.walk(TOP):
        if root == TOP:
            dirs[:] = [d for d in dirs if not d.startswith("build") and d != ".git"]
        files += [os.path.relpath(os.path.join(root, n), TOP) for n in names]
    return sorted(files)


def snapshot(files):
    """A copy of the tree as it is now, which every mutant starts from, so
    that editing the tree during a run changes none of it."""
    source = os.path.join(WORK, "source")
    shutil.rmtree(source, ignore_errors=True)
    for f in files:
        os.makedirs(os.path.dirname(os.path.join(source, f)), exist_ok=True)
        shutil.copy2(os.path.join(TOP, f), os.path.join(source, f))
    return source


def run_mutant(m, source, files, all_presets, keep, presets=None, tests=None):
    folder = os.path.join(WORK, "m-" + re.sub(r"[^\w.-]", "_", m["id"]))
    shutil.rmtree(folder, ignore_errors=True)
    tree = os.path.join(folder, "tree")
    for f in files:
        os.makedirs(os.path.dirname(os.path.join(tree, f)), exist_ok=True)
        shutil.copy2(os.path.join(source, f), os.path.join(tree, f))
    path = os.path.join(tree, "src", m["file"])
    text = open(path, encoding="utf-8").read()
    open(path, "w", encoding="utf-8").write(text[:m["offset"]] + m["replacement"] + text[m["offset"] + m["length"]:])
    env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="1", CTEST_PARALLEL_LEVEL="1")
    result = {"status": "survived", "killed_by": [], "preset": None, "seconds": 0.0}
    start = time.time()
    for preset in presets or presets_of(m["file"]):
        log = os.path.join(folder, preset)
        status, _ = step(["cmake", "--preset", preset], tree, log + ".configure.log", env)
        if status != 0:
            result.update(status="not compiled", preset=preset)
            break
        status, _ = step(["cmake", "--build", "--preset", preset], tree, log + ".build.log", env)
        if status != 0:
            result.update(status="not compiled" if status is not None else "timed out", preset=preset)
            break
        status, out = step(["ctest", "--preset", preset, "--timeout", str(TEST_SECONDS), "-E", NOT_RUN,
                            "-LE", "no-build|reproducible", "-j", "1", "--stop-on-failure"] + (["-R", tests] if tests else []), tree, log + ".test.log", env)
        failed = re.findall(r"^\s*\d+ - (\S+) \(", out.split("The following tests FAILED:")[-1], re.M) \
            if "The following tests FAILED:" in out else []
        if status is None:
            failed.append("(the test run's time limit)")
        if status != 0 and not failed:
            failed.append("(ctest status %s)" % status)
        if failed:
            if result["status"] != "killed":
                result.update(status="killed", preset=preset, killed_by=failed)
            else:
                result["killed_by"] += ["%s (%s)" % (t, preset) for t in failed]
            if not all_presets:
                break
        # The next preset's build replaces this one's: free the disk (a wine
        # prefix is hundreds of MiB).
        shutil.rmtree(os.path.join(tree, "build" if preset == "release" else "build-" + preset), ignore_errors=True)
    result["seconds"] = round(time.time() - start, 1)
    if not keep:
        shutil.rmtree(tree, ignore_errors=True)
    return result


def report(mutants, results, seed, per_file, seconds):
    lines = ["Mutation run of src/: seed %d, %s, %d mutants, %.0f s" %
             (seed, "%d a file" % per_file if per_file else "every mutant", len(mutants), seconds), ""]
    by_file = {}
    for m in mutants:
        r = results[m["id"]]
        by_file.setdefault(m["file"], {}).setdefault(r["status"], 0)
        by_file[m["file"]][r["status"]] += 1
    states = ["killed", "survived", "not compiled", "timed out"]
    lines.append("%-20s %s" % ("file", " ".join("%12s" % s for s in states)))
    for f in sorted(by_file):
        lines.append("%-20s %s" % (f, " ".join("%12d" % by_file[f].get(s, 0) for s in states)))
    total = {s: sum(v.get(s, 0) for v in by_file.values()) for s in states}
    lines.append("%-20s %s" % ("all", " ".join("%12d" % total[s] for s in states)))
    for state in states:
        chosen = [m for m in mutants if results[m["id"]]["status"] == state]
        if not chosen:
            continue
        lines += ["", "== %s" % state]
        for m in sorted(chosen, key=lambda m: (m["file"], m["line"], m["id"])):
            r = results[m["id"]]
            lines.append("%s  %r -> %r  in: %s" % (m["id"], m["before"][:60], m["replacement"][:60], m["source"][:100]))
            if state == "killed":
                lines.append("    by %s: %s" % (r["preset"], ", ".join(r["killed_by"][:8]) +
                                                (" and %d more" % (len(r["killed_by"]) - 8) if len(r["killed_by"]) > 8 else "")))
            elif state != "survived":
                lines.append("    at %s" % r["preset"])
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--per-file", type=int, default=0, help="the first N mutants of each file in the seed's order (0: all)")
    ap.add_argument("--files", default="", help="files of src/, comma-separated (default: every .cpp file)")
    ap.add_argument("--jobs", type=int, default=4, help="mutants built and tested at once (at most 4)")
    ap.add_argument("--only", default="", help="mutant IDs, comma-separated")
    ap.add_argument("--list", action="store_true", help="list the mutants, build nothing")
    ap.add_argument("--all-presets", action="store_true", help="run every preset's tests, not just to the first kill")
    ap.add_argument("--presets", default="", help="these presets instead of the file's, comma-separated")
    ap.add_argument("--tests", default="", help="only the tests that match this ctest -R pattern")
    ap.add_argument("--keep", action="store_true", help="keep each mutant's tree and builds")
    a = ap.parse_args()
    files = [f for f in a.files.split(",") if f] or source_files()
    for f in files:
        if not os.path.isfile(os.path.join(TOP, "src", f)) or not presets_of(f):
            sys.exit("mutate.py: src/%s is no file that a build here compiles" % f)
    mutants = all_mutants(files, a.seed, 0 if a.only else a.per_file)
    if a.only:
        wanted = a.only.split(",")
        mutants = [m for m in mutants if m["id"] in wanted]
        missing = set(wanted) - {m["id"] for m in mutants}
        if missing:
            sys.exit("mutate.py: no such mutant: %s" % ", ".join(sorted(missing)))
    if a.list:
        for m in mutants:
            print("%s  %r -> %r" % (m["id"], m["before"][:60], m["replacement"][:60]))
        return
    os.makedirs(WORK, exist_ok=True)
    tree_files = tracked_files()
    source = snapshot(tree_files)
    jobs = max(1, min(a.jobs, 4))
    start = time.time()
    results = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {pool.submit(run_mutant, m, source, tree_files, a.all_presets, a.keep,
                               [p for p in a.presets.split(",") if p], a.tests): m for m in mutants}
        for done, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            m = futures[fut]
            results[m["id"]] = fut.result()
            r = results[m["id"]]
            print("[%d/%d] %s: %s%s (%.0f s)" % (done, len(mutants), m["id"], r["status"],
                                                 " by %s: %s" % (r["preset"], ", ".join(r["killed_by"][:3]))
                                                 if r["status"] == "killed" else "", r["seconds"]), flush=True)
    text = report(mutants, results, a.seed, a.per_file, time.time() - start)
    # A run of chosen mutants or tests keeps the last full report.
    name = "report.txt" if not (a.only or a.presets or a.tests) else "report-only.txt"
    open(os.path.join(OUT, name), "w").write(text)
    shutil.rmtree(source, ignore_errors=True)
    print(text, end="")
    print("the logs of each mutant: %s" % os.path.relpath(WORK, TOP))


if __name__ == "__main__":
    main()
