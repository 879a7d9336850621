#!/usr/bin/env bash
# Builds the fuzzer (clang++, with AddressSanitizer and UBSan) and runs it for a
# bounded time with a fixed seed, seeded from the test cases:
#   bash fuzz/run.sh [SECONDS [SEED]]      (defaults: 90 seconds, seed 1)
# Failing inputs are kept in build-fuzz/findings/; run one again with
#   build-fuzz/fuzz_convert FILE
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-90}
seed=${2:-1}
jobs=$(nproc 2>/dev/null || echo 2)
# The input is read by position into a buffer that AddressSanitizer watches,
# with a chunk, a window and an output buffer small enough for the fuzzer's
# inputs to cross their edges many times.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTAVORIN_SANITIZE=ON -DTAVORIN_FUZZ=ON -DTAVORIN_READ_INPUT=ON \
      -DTAVORIN_INPUT_CHUNK=256 -DTAVORIN_INPUT_WINDOW=1024 -DTAVORIN_OUTPUT_BUFFER=256 >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_convert
top=$(pwd)
corpus="$top/build-fuzz/corpus"
findings="$top/build-fuzz/findings"
mkdir -p "$corpus" "$findings"
for f in tests/cases/*/input.s19 examples/*.s19; do
    cp "$f" "$corpus/seed-$(basename "$(dirname "$f")")-$(basename "$f")"
done
# And inputs of a few windows, with their first record after a header.
for types in s2 mix; do
    bash bench/make_input.sh $types 16 shuffled 80 > "$corpus/seed-$types-80.s19"
done
log="$top/build-fuzz/fuzz.log"
status=0
build-fuzz/fuzz_convert -seed="$seed" -max_total_time="$seconds" -max_len=32768 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" > "$log" 2>&1 || status=$?
grep -E '^(oracle|SUMMARY|Done)|stat::number_of_executed_units' "$log" || true
if [ $status != 0 ]; then
    sed -n '/^oracle/,/^---* actual/p; /ERROR: /,/SUMMARY/p' "$log" | head -60
    echo "fuzz: FAILED; the input is in $findings"
    exit 1
fi
echo "fuzz: no failure in $seconds seconds (seed $seed)"
