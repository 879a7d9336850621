#!/usr/bin/env bash
# Runs one case folder against the converter:  run_case.sh CASE_DIR COMMAND...
# COMMAND is how to start tavorin (a path, or an emulator and a path).
#
# A case folder holds data only:
#   generate.sh    writes the files below that are too large to keep
#   input.s19      the input; placed at the path in `input-path` (default input.s19)
#   args           the arguments, one a line (default: the input path; empty: none)
#   before.s19     a ~new.s19 that exists before the run
#   setup.sh       run with bash in the work folder before the run
#   expected.s19   the ~new.s19 expected after the run; or
#   no-output      ~new.s19 must not exist afterwards; or
#   output-unchecked  why ~new.s19 is not compared (it is a device, a directory ...)
#   stdout, console   expected standard output and console (standard error) bytes
#   status         expected exit status (default 0)
#   claims         words the input must bear out: crlf lf no-final-newline
#                  final-newline cr-inside ctrl-z nul
#   not-idempotent why converting the output again does not give the same bytes
#   streams        how standard streams start, a line each: "FD closed",
#                  "FD broken-pipe" (a pipe whose reader has gone), "FD append
#                  FILE" or "FD write FILE" (FD>>FILE, FD>FILE, made in the
#                  work folder after setup.sh); nothing reaches that
#                  channel's expected file then
#   file-size-limit  the file-size limit for the run (ulimit -f, in KiB);
#                  without it every run has one of four times the largest of
#                  input.s19, expected.s19, stdout and console, and 1 MiB
#                  more (tests/bounded.sh), so that a runaway program fails
#                  the case instead of filling the disk
#   posix-only     why the case means nothing on Windows
#   not-wasi       why the case means nothing under node's WASI
#   needs-nonroot  why the case means nothing when run as root
#   needs-file     a file of the system the case reads (its path), then what
#                  it is: the case is skipped where it does not exist
# Exit 0: passed; 1: failed; 77: skipped (the reason is printed).
set -u
case_dir=$(cd "$1" && pwd) || exit 1
shift
name=$(basename "$case_dir")
# A case too large to keep as files makes them: generate.sh writes them into a
# copy of the case folder.
if [ -f "$case_dir/generate.sh" ]; then
    generated=$(mktemp -d)
    cp -R "$case_dir/." "$generated/"
    (cd "$generated" && bash generate.sh) || { echo "FAIL $name: generate.sh failed"; exit 1; }
    case_dir=$generated
fi
failures=0
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"

fail() { echo "FAIL $name: $*"; failures=$((failures + 1)); }

skip_if() {
    if [ -f "$case_dir/$1" ]; then
        echo "SKIP $name: $2: $(cat "$case_dir/$1")"
        exit 77
    fi
}
[ "$(id -u)" = 0 ] && skip_if needs-nonroot "running as root"
[ -n "${TAVORIN_WINDOWS:-}" ] && skip_if posix-only "not on Windows"
[ -n "${TAVORIN_WASI:-}" ] && skip_if not-wasi "not under node's WASI"
if [ -f "$case_dir/needs-file" ]; then
    needed=$(head -n 1 "$case_dir/needs-file")
    if [ ! -e "$needed" ]; then
        echo "SKIP $name: $needed does not exist here: $(tail -n +2 "$case_dir/needs-file")"
        exit 77
    fi
fi

show() {  # a short, visible dump of a file's bytes
    if [ -e "$1" ]; then od -c "$1" | head -n 12; else echo "  (no file)"; fi
}

same_bytes() {  # same_bytes EXPECTED ACTUAL WHAT
    if ! cmp -s "$1" "$2"; then
        fail "$3 differs"
        echo "  expected:"; show "$1"
        echo "  actual:"; show "$2"
    fi
}

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work" ${generated:-}' EXIT
cd "$work" || exit 1

input_path=input.s19
[ -f "$case_dir/input-path" ] && input_path=$(cat "$case_dir/input-path")
if [ -f "$case_dir/input.s19" ]; then
    mkdir -p "$(dirname "$input_path")"
    cp "$case_dir/input.s19" "$input_path"
fi

# The claims a fixture makes about its own bytes.
if [ -f "$case_dir/claims" ]; then
    for claim in $(cat "$case_dir/claims"); do
        ok=1
        f="$case_dir/input.s19"
        case $claim in
            crlf) [ "$(tr -cd '\n' < "$f" | wc -c)" = "$(grep -c $'\r$' "$f")" ] || ok=0 ;;
            lf) ! grep -q $'\r' "$f" || ok=0 ;;
            no-final-newline) [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" != '\n' ] || ok=0 ;;
            final-newline) [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" = '\n' ] || ok=0 ;;
            cr-inside) [ "$(tr -cd '\r' < "$f" | wc -c)" -gt "$(grep -c $'\r$' "$f")" ] || ok=0 ;;
            ctrl-z) grep -q $'\x1a' "$f" || ok=0 ;;
            nul) [ "$(tr -cd '\000' < "$f" | wc -c)" -gt 0 ] || ok=0 ;;
            *) fail "unknown claim '$claim'"; ok=1 ;;
        esac
        [ $ok = 1 ] || fail "the input does not bear out its claim '$claim'"
    done
fi

args=("$input_path")
if [ -f "$case_dir/args" ]; then
    args=()
    while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
fi
[ -f "$case_dir/before.s19" ] && cp "$case_dir/before.s19" '~new.s19'
if [ -f "$case_dir/setup.sh" ]; then
    CASE_DIR="$case_dir" bash "$case_dir/setup.sh" || fail "setup.sh failed"
fi

trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work" "$work.gcov" "$work.gcov-errors" "$work.stdout" "$work.console" "$work.again" "$work.fifo" "$work.setup-errors" ${generated:-}' EXIT
(
    exec > "$work.stdout" 2> "$work.console" < /dev/null
    if [ -f "$case_dir/streams" ]; then
        while read -r fd how file <&3; do
            case $how in
                closed) eval "exec $fd>&-" ;;
                append) eval "exec $fd>>\"\$file\"" ;;
                write) eval "exec $fd>\"\$file\"" ;;
                broken-pipe)
                    # Open both ends, then close the reading one.
                    [ -p "$work.fifo" ] || mkfifo "$work.fifo"
                    exec {both}<>"$work.fifo"
                    eval "exec $fd>\"\$work.fifo\""
                    exec {both}<&-
                    ;;
                *) echo "unknown stream setting '$fd $how'" >> "$work.setup-errors" ;;
            esac
        done 3< "$case_dir/streams"
    fi
    if [ -f "$case_dir/file-size-limit" ]; then
        # A coverage build writes its counts as the program ends, which the
        # limit stops: they and libgcov's complaint go aside, off the console.
        export GCOV_PREFIX="$work.gcov" GCOV_ERROR_FILE="$work.gcov-errors"
        ulimit -f "$(cat "$case_dir/file-size-limit")"
    else
        largest=0
        for f in input.s19 expected.s19 stdout console; do
            [ -f "$case_dir/$f" ] || continue
            size=$(wc -c < "$case_dir/$f")
            [ "$size" -gt $largest ] && largest=$size
        done
        ulimit -f "$(bounded_kib $largest)"
    fi
    exec timeout 60 "$@" "${args[@]}"
)
status=$?
[ -f "$work.setup-errors" ] && fail "$(cat "$work.setup-errors")"

expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(cat "$case_dir/status")
[ "$status" = "$expected_status" ] || fail "exit status $status, expected $expected_status"

for channel in stdout console; do
    expected="$case_dir/$channel"
    [ -f "$expected" ] || expected=/dev/null
    same_bytes "$expected" "$work.$channel" "$channel"
done

if [ -f "$case_dir/expected.s19" ]; then
    same_bytes "$case_dir/expected.s19" '~new.s19' "~new.s19"
elif [ -f "$case_dir/no-output" ]; then
    [ -e '~new.s19' ] || [ -L '~new.s19' ] && fail "~new.s19 was created"
elif [ ! -f "$case_dir/output-unchecked" ]; then
    fail "the case says nothing of ~new.s19 (expected.s19, no-output or output-unchecked)"
fi

# The input is only ever read, and the output lands in the current folder only.
if [ -f "$case_dir/input.s19" ] && [ -f "$input_path" ]; then
    same_bytes "$case_dir/input.s19" "$input_path" "the input after the run"
fi
stray=$(find . -mindepth 2 -name '~new.s19' 2>/dev/null)
[ -z "$stray" ] || fail "~new.s19 written outside the current folder: $stray"

# Converting the output again must give the same bytes.
if [ "$status" = 0 ] && [ -f "$case_dir/expected.s19" ] && [ ! -f "$case_dir/not-idempotent" ]; then
    mkdir "$work.again"
    cp '~new.s19' "$work.again/once.s19"
    (cd "$work.again" && bounded once.s19 timeout 60 "$@" once.s19 > out 2>&1) || fail "converting the output again failed"
    [ -s "$work.again/out" ] && fail "converting the output again printed: $(cat "$work.again/out")"
    same_bytes "$work.again/once.s19" "$work.again/~new.s19" "the output converted again"
fi

if [ $failures -gt 0 ]; then exit 1; fi
echo "ok $name"
