#!/usr/bin/env bash
# Under an address-space limit (ulimit -v) that leaves no room for mapping the
# input, the input is read by position instead: the run converts it as a run
# without the limit does.  The limit is the least at which tavorin starts
# (it shows its help), found here, and 64 KiB more: a shuffled file of 5000
# S2 records (230 KB) cannot be mapped within it.
#   address_space_limit.sh SANITIZED COMMAND...   (SANITIZED: 1 for a
#   sanitizer build; how to start tavorin)
# Exit 0: passed; 1: failed; 77: skipped (the reason is printed).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
sanitized=$1
shift
tavorin=("$@")
if [ "$sanitized" = 1 ]; then
    echo "SKIP: AddressSanitizer reserves terabytes of address space at start, so no limit leaves it room to run"
    exit 77
fi
if [ $# -gt 1 ]; then
    echo "SKIP: tavorin runs under an emulator (${tavorin[0]}), which the limit would bind, not tavorin"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
here=$(dirname "$0")
bash "$here/../bench/make_input.sh" s2 16 shuffled > big.s19

starts() {  # starts KIB: tavorin shows its help under a limit of KIB
    local console
    console=$( (ulimit -v "$1" && exec "${tavorin[@]}" '?') 2>&1 >/dev/null)
    [ $? = 2 ] && [ "${console#*usage:}" != "$console" ]
}
low=64 high=262144
starts $high || { echo "FAIL: tavorin does not start under a limit of $high KiB"; exit 1; }
while [ $((high - low)) -gt 4 ]; do
    mid=$(((low + high) / 2))
    if starts $mid; then high=$mid; else low=$mid; fi
done
limit=$((high + 64))

mkdir free limited
(cd free && bounded ../big.s19 "${tavorin[@]}" ../big.s19 > stdout 2> console) || { echo "FAIL: the run without a limit failed"; exit 1; }
(cd limited && ulimit -f "$(bounded_kib "$(wc -c < ../big.s19)")" && ulimit -v $limit && exec "${tavorin[@]}" ../big.s19 > stdout 2> console)
status=$?
failed=0
[ "$status" = 0 ] || { echo "FAIL: under a limit of $limit KiB: exit status $status: $(cat limited/stdout limited/console)"; failed=1; }
for f in '~new.s19' stdout console; do
    cmp -s "free/$f" "limited/$f" || { echo "FAIL: under a limit of $limit KiB, $f differs from a run without it"; failed=1; }
done
[ $failed = 0 ] && echo "ok under an address-space limit of $limit KiB (tavorin starts under $high KiB)"
exit $failed
