#!/usr/bin/env bash
# Runs a built fuzzer (a fuzz build's fuzz_convert) for a bounded time with a
# fixed seed, seeded from the test cases, the example and two generated
# inputs of a few windows:
#   fuzz.sh FUZZER        (FUZZ_SECONDS: how long, 45 by default; FUZZ_SEED: 1)
# Its corpus, its log and the inputs that fail (findings/) are kept beside
# FUZZER; run one again with
#   FUZZER FILE
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
fuzzer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seconds=${FUZZ_SECONDS:-45}
seed=${FUZZ_SEED:-1}
# libFuzzer takes 0 seconds for no bound.
[ "$seconds" -ge 1 ] || seconds=1
dir=$(dirname "$fuzzer")
corpus=$dir/corpus findings=$dir/findings log=$dir/fuzz.log
mkdir -p "$corpus" "$findings"
for f in "$top"/tests/cases/*/input.s19 "$top"/examples/*.s19; do
    cp "$f" "$corpus/seed-$(basename "$(dirname "$f")")-$(basename "$f")"
done
# And inputs of a few windows, with their first record after a header.
for types in s2 mix; do
    bash "$top/bench/make_input.sh" $types 16 shuffled 80 > "$corpus/seed-$types-80.s19"
done
status=0
# Every file the fuzzer writes is bounded, so that a runaway conversion fails
# instead of filling the disk: its inputs are at most 32 KiB and their
# output a little more; the rest of the 64 MiB is room for the log.
ulimit -f 65536
"$fuzzer" -seed="$seed" -max_total_time="$seconds" -max_len=32768 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" > "$log" 2>&1 || status=$?
grep -E '^(oracle|SUMMARY|Done)|stat::number_of_executed_units' "$log" || true
if [ $status != 0 ]; then
    sed -n '/^oracle/,/^---* actual/p; /ERROR: /,/SUMMARY/p' "$log" | head -60
    echo "fuzz: FAILED; the input is in $findings"
    exit 1
fi
# A fuzzer that ran no input found nothing because it tried nothing.
units=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
if [ "${units:-0}" -lt 1 ]; then
    echo "fuzz: FAILED: $fuzzer ran no input (see $log)"
    exit 1
fi
echo "fuzz: no failure in $seconds seconds (seed $seed) of $fuzzer"
