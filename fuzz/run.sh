#!/usr/bin/env bash
# Builds the fuzzers of the fuzz presets (CMakePresets.json: clang++ with
# AddressSanitizer and UBSan, small chunks, windows and output buffers) and
# runs each for a bounded time with a fixed seed (fuzz/fuzz.sh):
#   bash fuzz/run.sh [SECONDS [SEED [PRESET]]]   (defaults: 90 seconds, seed 1)
# fuzz reads the input by position, fuzz-mapped maps it, each window on whole
# pages between guard pages; the two share the SECONDS, unless PRESET names
# one.  Failing inputs are kept in build-PRESET/findings/; run one again with
#   build-PRESET/fuzz_convert FILE
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-90}
seed=${2:-1}
presets=${3:-fuzz fuzz-mapped}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
set -- $presets
share=$((seconds / $#))
status=0
for preset in "$@"; do
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset" -j "$jobs"
    FUZZ_SECONDS=$share FUZZ_SEED=$seed bash fuzz/fuzz.sh "build-$preset/fuzz_convert" || status=1
done
exit $status
