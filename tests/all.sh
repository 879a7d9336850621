#!/usr/bin/env bash
# Builds tavorin and runs every test.  Installs what the tests need from
# Debian when it is missing (as root).
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash tests/deps.sh

echo "== release build and end-to-end cases"
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
grep -h '^SKIP ' build/Testing/Temporary/LastTest.log || true
