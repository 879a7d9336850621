#!/usr/bin/env bash
# A runaway program under test fails its test instead of filling the disk:
# the case runner and a seam test, given a planted program that writes
# without end (to ~new.s19, or to standard output), must fail soon, and what
# it wrote must have stopped at the bound of tests/bounded.sh.
#   bounded_runs.sh SOURCE_DIR
set -u
source=$1
. "$source/tests/bounded.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# The planted programs: each writes without end (the write fails at the
# limit, or the limit's signal ends `yes`), notes its input's size and how
# much it wrote, and fails, so that no second run (the output converted
# again) follows.
cat > "$work/runaway-output" <<'PROGRAM'
#!/usr/bin/env bash
yes S00600004844521B > '~new.s19'
echo "$(wc -c < "$1") $(wc -c < '~new.s19')" >> "$RUNAWAY_NOTE"
exit 1
PROGRAM
cat > "$work/runaway-stdout" <<'PROGRAM'
#!/usr/bin/env bash
trap '' XFSZ   # as tavorin does: the write past the limit fails instead
yes S00600004844521B
echo "$(wc -c < "$1") $(stat -L -c %s /proc/$$/fd/1)" >> "$RUNAWAY_NOTE"
exit 1
PROGRAM
chmod +x "$work/runaway-output" "$work/runaway-stdout"

# check WHAT STATUS [LARGEST]: the test failed, and each run of the planted
# program wrote no more than the bound for LARGEST bytes (by default, for
# its input), and not far less: it did run away.
check() {
    local what=$1 bound input written runs=0
    [ "$2" != 0 ] || fail "$what: the test passed"
    while read -r input written; do
        runs=$((runs + 1))
        bound=$(($(bounded_kib "${3:-$input}") * 1024))
        [ "$written" -le "$bound" ] || fail "$what: $written bytes written, over the bound of $bound"
        [ "$written" -ge $((bound - 65536)) ] || fail "$what: $written bytes written, the bound is $bound: stopped by something else"
    done < "$work/note"
    [ $runs -gt 0 ] || fail "$what: the planted program did not run"
    rm -f "$work/note"
    touch "$work/note"
}
touch "$work/note"

case_dir=$source/tests/cases/worked-example
largest=$(wc -c < "$case_dir/expected.s19")
for program in runaway-output runaway-stdout; do
    RUNAWAY_NOTE=$work/note timeout 120 bash "$source/tests/run_case.sh" "$case_dir" "$work/$program" > "$work/out" 2>&1
    check "case/worked-example with $program" $? "$largest"
done

# A seam test, on inputs of its own (a few windows of 4 KiB).
RUNAWAY_NOTE=$work/note timeout 120 bash "$source/tests/window_edges.sh" "$source" 1024 4096 "$work/runaway-output" > "$work/out" 2>&1
check "seams/window-edges with runaway-output" $?

[ $failed = 0 ] && echo "ok a runaway program fails its test, its writes bounded"
exit $failed
