# Shared by the benchmark scripts: finds (or installs, as root) the peers and
# musl, builds tavorin, the timer and the copy floor.
set -eu
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# JOBS sets the parallel jobs of the build, as in tests/all.sh (the number of
# processors by default): a shared machine may want fewer.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The benchmark's tools are a row of tests/tools.sh (bench/run), so that
# tests/deps.sh installs them with the tests' own; as root the missing ones
# are installed here too.  strace counts the bytes a run brings in
# (linear.sh), which is left out without it; valgrind counts instructions
# (callgrind.sh).
. "$top/tests/tools.sh"
# shellcheck disable=SC2046
missing=$(missing_tool_packages $(check_tools bench/run))
if [ -n "$missing" ] && [ "$(id -u)" = 0 ]; then
    # shellcheck disable=SC2086
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(debian_packages $missing) >/dev/null
fi
need=$(missing_tools srec_cat=srecord objcopy=binutils musl-gcc=musl-tools)
[ -z "$need" ] || { echo "bench: needs $need; install them and run again" >&2; exit 1; }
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

# The benchmark inputs, TYPES-BYTES-ORDER[-ENDS] (see make_input.sh): CR LF
# line ends, and two inputs with stray carriage returns, where a slower
# slow path shows.
input_names() {
    local types bytes order
    for types in s2 s3 mix; do
        for bytes in 16 32; do
            for order in sorted reversed shuffled; do echo "$types-$bytes-$order"; done
        done
    done
    echo s2-16-shuffled-crcrlf
    echo s3-16-shuffled-crinside
}

# The inputs the peers read too: srec_cat takes no stray carriage return.
peer_input_names() { input_names | awk -F- 'NF == 3'; }

# Writes NAME.s19 in the current folder.
make_named_input() {
    local types bytes order ends
    IFS=- read -r types bytes order ends <<< "$1"
    bash "$top/bench/make_input.sh" "$types" "$bytes" "$order" 5000 "${ends:-crlf}" > "$1.s19"
}

# other_build [PATH]: sets other to the other build's absolute path (empty
# when none is given); fails when it is not an executable.
other_build() {
    other=
    [ -n "${1:-}" ] || return 0
    other=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    [ -x "$other" ] || { echo "bench: $other is not an executable" >&2; exit 1; }
}
