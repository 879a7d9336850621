# Shared by the benchmark scripts: builds tavorin and the timer, and finds
# (or installs, as root) the peers.
set -eu
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$top/build" >/dev/null
cmake --build "$top/build" -j "$jobs" --target tavorin >/dev/null
tavorin="$top/build/tavorin"
runtime="$top/build/bench-runtime"
if [ ! -x "$runtime" ] || [ "$top/bench/runtime.cpp" -nt "$runtime" ]; then
    g++ -O2 -std=c++17 -Wall -Wextra -o "$runtime" "$top/bench/runtime.cpp"
fi
copy_floor="$top/build/bench-copy-floor"
if [ ! -x "$copy_floor" ] || [ "$top/bench/copy_floor.cpp" -nt "$copy_floor" ]; then
    g++ -O2 -static -o "$copy_floor" "$top/bench/copy_floor.cpp"
fi
if ! command -v srec_cat >/dev/null || ! command -v objcopy >/dev/null; then
    if [ "$(id -u)" = 0 ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq srecord binutils >/dev/null
    else
        echo "bench: needs srec_cat (srecord) and objcopy (binutils)" >&2
        exit 1
    fi
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
