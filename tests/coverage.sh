#!/usr/bin/env bash
# The steps of the coverage build (cmake/coverage.cmake):
#   bash tests/coverage.sh zero BUILD_DIR
# removes the counts of the runs before and the report made of them (the
# first test);
#   bash tests/coverage.sh tests BUILD_DIR
# runs the tests of a build inside the coverage build, as the sanitizer
# builds run theirs (not the packages, the install, the plain command);
#   bash tests/coverage.sh report SOURCE_DIR REPORT_DIR GCOVR GCOV BUILD_DIR...
# reports the counts of the builds named for the files of src/, merged:
# in REPORT_DIR, lines.txt (lines per file, and those never run), branches.txt
# (branches per file, and the lines of those never taken), index.html (a page
# a file, each line's counts), and summary.txt, the one line
#   coverage of src/: lines N of N (P%), branches N of N (P%)
# which it prints last.  The branches are gcov's, the compiler's own among
# them.  No figure fails it: it is for a person to read.
set -eu
mode=${1:-}
case $mode in
    zero)
        find "$2" -name '*.gcda' -delete
        rm -rf "$2/coverage"
        ;;
    tests)
        ctest --test-dir "$2" -j "${CTEST_PARALLEL_LEVEL:-8}" --output-on-failure --no-tests=error \
            -LE '^(coverage-report|no-build|reproducible)$' -E '^(build|install|package|all)/'
        ;;
    report)
        source_dir=$2 out=$3 gcovr=$4 gcov=$5
        shift 5
        rm -rf "$out"
        mkdir -p "$out/builds"
        cd "$source_dir"
        # One tracefile a build (the same lines differ by build settings),
        # then merged.
        traces=()
        for dir in "$@"; do
            name=$(basename "$dir")
            # A build without counts ran no test since the counts were
            # removed: a report without it would be of less than it says.
            if [ -z "$(find "$dir/CMakeFiles/tavorin.dir" -name '*.gcda' 2>/dev/null | head -n 1)" ]; then
                echo "FAIL: no counts in $dir: run its tests first (ctest --preset coverage)"
                exit 1
            fi
            "$gcovr" --root . --filter 'src/' --gcov-executable "$gcov" \
                --json "$out/builds/$name.json" "$dir/CMakeFiles/tavorin.dir"
            traces+=(--add-tracefile "$out/builds/$name.json")
        done
        "$gcovr" --root . "${traces[@]}" --json "$out/all.json"
        "$gcovr" --root . --add-tracefile "$out/all.json" --txt "$out/lines.txt" \
            --html-details "$out/index.html" --html-title "tavorin: coverage of src/" \
            --json-summary "$out/summary.json"
        "$gcovr" --root . --add-tracefile "$out/all.json" --branches --txt "$out/branches.txt"
        python3 - "$out/summary.json" > "$out/summary.txt" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
def part(name):
    got, total = s[name + "_covered"], s[name + "_total"]
    return "%d of %d (%.1f%%)" % (got, total, 100.0 * got / total if total else 100.0)
print("coverage of src/: lines %s, branches %s" % (part("line"), part("branch")))
PY
        # The full run puts this line on the stage's line (tests/all.sh); first,
        # since CTest keeps only the first KiB of a passing test's output.
        echo "NOTE: $(cat "$out/summary.txt")"
        cat "$out/lines.txt" "$out/branches.txt"
        echo "The report: $out/index.html"
        ;;
    *)
        echo "usage: bash tests/coverage.sh zero|tests|report ..." >&2
        exit 2
        ;;
esac
