# Shared by the benchmark scripts: finds (or installs, as root) the peers and
# musl, builds tavorin, the timer and the copy floor.
set -eu
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
musl_specs="/usr/lib/$(uname -m)-linux-musl/musl-gcc.specs"
need=()
command -v srec_cat >/dev/null || need+=(srecord)
command -v objcopy >/dev/null || need+=(binutils)
[ -e "$musl_specs" ] || need+=(musl-tools)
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
# The copy floor is linked like tavorin: statically, against musl.
copy_floor="$top/build/bench-copy-floor"
if [ ! -x "$copy_floor" ] || [ "$top/bench/copy_floor.cpp" -nt "$copy_floor" ]; then
    g++ -O2 -static -specs="$musl_specs" -nodefaultlibs -o "$copy_floor" "$top/bench/copy_floor.cpp" -lc -lgcc
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
