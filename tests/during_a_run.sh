#!/usr/bin/env bash
# What other processes do while tavorin runs: they rewrite (setting its time
# of last change back, too), truncate or extend the input, or start a second
# run in the same folder.  Each run is stopped
# (SIGSTOP) once it has opened both files and written some output, the change
# is made, and the run goes on (SIGCONT).  A run whose input changed must end
# in the read failure, never in success or a rejection; a second run must
# leave the first one's output alone.
#   during_a_run.sh COMMAND...   (how to start tavorin: a path, or an emulator and a path)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
tavorin=("$@")
work=$(mktemp -d)
pid=0   # the run under way, if any
trap '[ "$pid" = 0 ] || kill -CONT "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL $name: $*"; failed=1; }

# About 60 MB of header records, then data records and the termination
# record: a run long enough to be stopped in the middle.
{
    yes S00F000068656164657220726563BE | head -n 2000000
    printf 'S1050100AABB94\r\nS1050000AABB95\r\n'
} > body.s19
cat body.s19 > template.s19
printf 'S9030000FC\r\n' >> template.s19
# The same size, other header records.
sed 's/^S00F000068656164657220726563BE/S00F00006F746865722072656364BD/' template.s19 > other.s19
mkdir reference
(cd reference && bounded ../template.s19 "${tavorin[@]}" ../template.s19 > /dev/null 2>&1) || { echo "FAIL: the plain run failed"; exit 1; }

# start NAME INPUT: runs tavorin on INPUT in the folder NAME and stops it
# once ~new.s19 holds something.
start() {
    name=$1
    mkdir "$work/$name"
    cp "$2" "$work/$name/in.s19"
    # A time of last change well before the run, so that any change after
    # the open shows, however coarse the file system's clock.
    touch -d @1000000000 "$work/$name/in.s19"
    cd "$work/$name" || exit 1
    # In a subshell that becomes tavorin, so that $! is the run itself, and
    # in a session of its own: a stopped process in the test's process group
    # gets SIGHUP from the kernel when that group is left orphaned (as the
    # runs around it start and end), which would end the run with 129.
    (ulimit -f "$(bounded_kib "$(wc -c < in.s19)")" && exec setsid "${tavorin[@]}" in.s19) > stdout 2> console &
    pid=$!
    until [ -s '~new.s19' ] || ! kill -0 $pid 2>/dev/null; do :; done
    kill -STOP $pid 2>/dev/null || fail "the run ended before it could be stopped"
}

# finish STATUS STDOUT: lets the run go on and checks how it ended.
finish() {
    kill -CONT $pid 2>/dev/null
    wait $pid
    local status=$?
    pid=0
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
    [ "$(cat stdout)" = "$(printf '%b' "$2")" ] || fail "standard output: $(od -c stdout | head -3)"
    [ -s console ] && fail "console: $(cat console)"
    cd "$work" || exit 1
}

read_failure='\r\nCannot read input file: in.s19'

start unchanged template.s19
finish 0 ''
cmp -s "$work/unchanged/~new.s19" reference/'~new.s19' || fail "~new.s19 differs from a run left alone"

start rewritten-in-place template.s19
dd if="$work/other.s19" of=in.s19 conv=notrunc status=none
finish 1 "$read_failure"

# Rewritten, and its time of last change set back as cp -p, touch -r or
# rsync -t do: the status-change time still shows it.  The pause puts the
# rewrite a tick of the file system's clock after the open.
start time-restored template.s19
sleep 0.1
dd if="$work/other.s19" of=in.s19 conv=notrunc status=none
touch -d @1000000000 in.s19
finish 1 "$read_failure"

# Not a page multiple: the rest of the last page reads as NULs.
start truncated template.s19
truncate -s 30000001 in.s19
finish 1 "$read_failure"

# The termination record was half written when the run opened the file.
cat body.s19 > half.s19
printf 'S9030000' >> half.s19
start grown half.s19
printf 'FC\r\n' >> in.s19
finish 1 "$read_failure"

# A second run in the same folder while the first is under way.  WASI has
# no locks: there the second run is not refused (src/os_wasi.cpp).
if [ -n "${TAVORIN_WASI:-}" ]; then
    echo "skipped two-runs: WASI has no locks, so a second run in the same folder is not refused"
    [ $failed = 0 ] && echo "ok during a run"
    exit $failed
fi
start two-runs template.s19
printf 'S1050100AABB94\r\nS9030000FC\r\n' > second.s19
bounded second.s19 "${tavorin[@]}" second.s19 > second.stdout 2> second.console
status=$?
[ "$status" = 1 ] || fail "the second run: exit status $status, expected 1"
[ "$(cat second.stdout)" = "$(printf '\r\nCannot open output file: ~new.s19')" ] ||
    fail "the second run's standard output: $(od -c second.stdout | head -3)"
finish 0 ''
cmp -s "$work/two-runs/~new.s19" reference/'~new.s19' || fail "the first run's ~new.s19 was changed by the second run"

[ $failed = 0 ] && echo "ok during a run"
exit $failed
