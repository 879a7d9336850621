# Shared by the benchmark scripts: finds (or installs, as root) the peers and
# musl, builds tavorin, the timer and the copy floor.
set -eu
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
need=()
command -v srec_cat >/dev/null || need+=(srecord)
command -v objcopy >/dev/null || need+=(binutils)
command -v musl-gcc >/dev/null || need+=(musl-tools)
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
    else
        echo "bench: needs ${need[*]}; install them and run again" >&2
        exit 1
    fi
fi
cmake -S "$top" -B "$top/build" >/dev/null
cmake --build "$top/build" -j "$jobs" --target tavorin >/dev/null
tavorin="$top/build/tavorin"
runtime="$top/build/bench-runtime"
if [ ! -x "$runtime" ] || [ "$top/bench/runtime.cpp" -nt "$runtime" ]; then
    g++ -O2 -std=c++17 -Wall -Wextra -o "$runtime" "$top/bench/runtime.cpp"
fi
# The copy floor is built like tavorin: with musl-gcc, statically.
copy_floor="$top/build/bench-copy-floor"
if [ ! -x "$copy_floor" ] || [ "$top/bench/copy_floor.cpp" -nt "$copy_floor" ]; then
    musl-gcc -O2 -static -o "$copy_floor" "$top/bench/copy_floor.cpp"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
