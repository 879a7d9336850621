# Shared by the benchmark scripts: finds (or installs, as root) the peers and
# musl, builds tavorin, the timer and the copy floor.
set -eu
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# JOBS sets the parallel jobs of the build, as in tests/all.sh (the number of
# processors by default): a shared machine may want fewer.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
need=()
command -v srec_cat >/dev/null || need+=(srecord)
command -v objcopy >/dev/null || need+=(binutils)
command -v musl-gcc >/dev/null || need+=(musl-tools)
# strace counts the bytes a run brings in (linear.sh), which is left out
# without it: only root installs it.
if [ "$(id -u)" = 0 ] && ! command -v strace >/dev/null; then need+=(strace); fi
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
    else
        echo "bench: needs ${need[*]}; install them and run again" >&2
        exit 1
    fi
fi
# The release build (CMakePresets.json), in build/.
(cd "$top" && cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" --target tavorin >/dev/null)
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

# The benchmark inputs, TYPES-BYTES-ORDER (see make_input.sh).
input_names() {
    local types bytes order
    for types in s2 s3 mix; do
        for bytes in 16 32; do
            for order in sorted reversed shuffled; do echo "$types-$bytes-$order"; done
        done
    done
}

# Writes NAME.s19 in the current folder.
make_named_input() {
    local types bytes order
    IFS=- read -r types bytes order <<< "$1"
    bash "$top/bench/make_input.sh" "$types" "$bytes" "$order" > "$1.s19"
}

# other_build [PATH]: sets other to the other build's absolute path (empty
# when none is given); fails when it is not an executable.
other_build() {
    other=
    [ -n "${1:-}" ] || return 0
    other=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    [ -x "$other" ] || { echo "bench: $other is not an executable" >&2; exit 1; }
}
