#!/usr/bin/env bash
# Builds tavorin and runs every test.  Installs what the tests need from
# Debian when it is missing (as root).  FUZZ_SECONDS bounds the fuzz run.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash tests/deps.sh

run_cases() {  # run_cases BUILD_DIR [CTEST OPTION...]
    local dir=$1
    shift
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@"
    grep -h '^SKIP ' "$dir/Testing/Temporary/LastTest.log" || true
    grep -h '^FAIL ' "$dir/Testing/Temporary/LastTest.log" | sed 's/^/passed when run again, after: /' || true
}

echo "== release build: end-to-end cases"
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs"
run_cases build

# This build reads the input with positioned reads, the way the Windows build
# does; the release build and the fuzzer map it.
echo "== AddressSanitizer and UBSan build, input read by position: end-to-end cases"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORIN_SANITIZE=ON -DTAVORIN_READ_INPUT=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_cases build-sanitize

# The line scan has a portable path for processors without SSE2; this build
# also keeps the system's C library, which the release build replaces by musl.
if [ "$(uname -m)" = x86_64 ]; then
    echo "== build without SSE2 (the portable line scan), against glibc: end-to-end cases"
    cmake -S . -B build-portable -DCMAKE_CXX_FLAGS=-mno-sse2 -DTAVORIN_MUSL=OFF >/dev/null
    cmake --build build-portable -j "$jobs"
    run_cases build-portable
fi

# The word-level scans and the packed keys depend on byte order and word
# size: a 64-bit big-endian and a 32-bit build run every case and fault test
# under qemu-user.
for arch in s390x i686; do
    echo "== $arch build under qemu-user: end-to-end cases, fault tests"
    cmake -S . -B "build-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/$arch-linux-gnu.cmake" >/dev/null
    cmake --build "build-$arch" -j "$jobs"
    run_cases "build-$arch"
done

echo "== Windows build (mingw-w64), end-to-end cases under wine"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-windows -j "$jobs"
export WINEDEBUG=-all WINEPREFIX="$PWD/build-windows/wineprefix"
wineboot --init >/dev/null 2>&1 || true
wineserver -w
# One server for the whole run: cases that start wine at the same moment
# otherwise race to start it, and a loser exits 1 without running the case.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
for i in 1 2 3 4; do wine build-windows/tavorin.exe >/dev/null 2>&1 & done
wait
# A freshly made wine prefix now and then fails to start a program at all
# (exit status 1, nothing printed, nothing written); a case that fails is
# run once more, so that only a failure of tavorin itself, which repeats,
# fails the run.
run_cases build-windows --repeat until-pass:2
wineserver -k 2>/dev/null || true
trap - EXIT
unset WINEDEBUG WINEPREFIX

echo "== packages: two fresh clones give the same bytes"
bash tests/reproducible.sh

echo "== fuzzing the whole conversion"
bash fuzz/run.sh "${FUZZ_SECONDS:-90}"
