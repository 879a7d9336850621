#!/usr/bin/env bash
# Runs one case folder against tavorin-check:  run_check_case.sh CASE_DIR COMMAND...
# COMMAND is how to start tavorin-check (a path, or an emulator and a path).
#
# A case folder holds data only:
#   generate.sh   writes the inputs that are too large to keep
#   *.s19         the inputs, copied into the work folder
#   setup.sh      run with bash in the work folder before the run
#   args          the arguments, one a line (default: input.s19; empty: none)
#   expected      the standard output expected (default: none)
#   stderr        the standard error expected (default: none)
#   status        the exit status expected (default 0)
#   posix-only    why the case means nothing on Windows (skipped there)
#   not-wasi      why the case means nothing under node's WASI (skipped there)
# The run may take 60 seconds and write 1 MiB; no file may appear in the
# work folder but those of the case.
# Exit 0: passed; 1: failed.
set -u
case_dir=$(cd "$1" && pwd) || exit 1
shift
name=$(basename "$case_dir")
skip_if() {
    if [ -f "$case_dir/$1" ]; then
        echo "SKIP $name: $2: $(cat "$case_dir/$1")"
        exit 77
    fi
}
[ -n "${TAVORIN_WINDOWS:-}" ] && skip_if posix-only "not on Windows"
[ -n "${TAVORIN_WASI:-}" ] && skip_if not-wasi "not under node's WASI"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$case_dir/." "$work/"
cd "$work" || exit 1
if [ -f generate.sh ]; then bash generate.sh || { echo "FAIL $name: generate.sh failed"; exit 1; }; fi
if [ -f setup.sh ]; then bash setup.sh || { echo "FAIL $name: setup.sh failed"; exit 1; }; fi
args=()
if [ -f args ]; then
    while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < args
else
    args=(input.s19)
fi
before=$(ls -A)
# The report and the errors go to files outside the work folder.
out=$(mktemp -d)
trap 'rm -rf "$work" "$out"' EXIT
timeout 60 "$@" "${args[@]}" 2> >(head -c 1048576 > "$out/stderr") | head -c 1048576 > "$out/stdout"
status=${PIPESTATUS[0]}
wait
failures=0
fail() { echo "FAIL $name: $*"; failures=$((failures + 1)); }
expected_status=$(cat status 2>/dev/null || echo 0)
[ "$status" = "$expected_status" ] || fail "status $status, expected $expected_status"
for stream in expected stderr; do
    got=$out/stdout
    [ $stream = stderr ] && got=$out/stderr
    if [ -f $stream ]; then
        cmp -s $stream "$got" || { fail "$stream differs:"; diff $stream "$got" | head -20; }
    elif [ -s "$got" ]; then
        fail "unexpected output on $stream:"
        head -c 2000 "$got"
    fi
done
after=$(ls -A)
[ "$before" = "$after" ] || fail "the work folder changed: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
[ $failures = 0 ] && echo "ok $name"
[ $failures = 0 ]
