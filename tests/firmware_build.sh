#!/usr/bin/env bash
# tavorin in firmware builds: the example of examples/firmware, twenty
# images at once, and the CMake package from a project's side.
#   firmware_build.sh PART BUILD_DIR SOURCE_DIR CHECK_PROGRAM
# PART:
#   cmake-ninja, cmake-make  the example's CMake project (tavorin_sort_srec)
#                 with Ninja and with make -j16;
#   makefile      its Makefile (tavorin-sort) with make -j16;
#   (Ninja and the Makefile with the ARM cross compiler where it is there);
#   each from a fresh folder: every image is tavorin's conversion of its
#   objcopy output and nothing is left of the conversions; a second build
#   changes no file; a touched input remakes its image alone; a bad input
#   fails the build naming it, leaves no image of it, the others as they were.
#   package       find_package(tavorin 3 REQUIRED) from an installed prefix
#                 (moved too), from the build folder; versions it must refuse;
#                 CHECK without tavorin-check, and with CHECK_PROGRAM installed
#                 as tavorin-check: a warning passes, an error fails the build.
# Each part installs the build into a prefix of its own first.
set -u
part=$1 build=$2 source=$3 check_program=$4
. "$source/tests/tools.sh"
case $part in
    cmake-ninja | cmake-make | makefile) need_tools "firmware/$part" ;;
    package) need_tools firmware/package ;;
    *) echo "FAIL: unknown part '$part'"; exit 1 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $part: $*"; failed=1; }
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
    { echo "FAIL: cmake --install: $(cat "$work/install.log")"; exit 1; }
tavorin=$build/tavorin
# Bounds on what a faulty build can do.
# Every build step bounded in time and in the size of any file it writes
# (256 MiB: an image here is a few KiB).
limit() { (ulimit -f 262144 && exec timeout 300 "$@"); }

# reference FILE: tavorin's conversion of FILE, run on its own, on stdout.
reference() {
    local dir
    dir=$(mktemp -d "$work/reference.XXXXXX")
    (cd "$dir" && "$tavorin" "$1" > /dev/null 2>&1 && cat '~new.s19')
    rm -rf "$dir"
}
# leftovers DIR: what the conversions leave behind, which must be nothing.
leftovers() { find "$1" \( -name '.tavorin-sort.*' -o -name '~new.s19' \) -print; }
# said LOG TEXT: LOG holds TEXT, whatever lines CMake broke it into.
said() { tr -s ' \n' '  ' < "$1" | grep -qF -- "$2"; }

if [ "$part" = package ]; then
    consumer=$source/tests/firmware/consumer
    input=$source/examples/firmware.s19
    reference "$input" > "$work/expected.s19"
    # configure NAME PACKAGE_DIR ARG...: configures the consumer in $work/NAME.
    configure() {
        local name=$1 dir=$2
        shift 2
        limit cmake -S "$consumer" -B "$work/$name" -G Ninja -Dtavorin_DIR="$dir" "$@" > "$work/$name.log" 2>&1
    }
    # uses NAME PACKAGE_DIR PROGRAM: configures, builds, and the output is
    # the conversion, made by PROGRAM.
    uses() {
        local name=$1 dir=$2 program=$3
        configure "$name" "$dir" -DWANT=3 -DINPUT="$input" || { fail "$name: configuring failed: $(tail -n 5 "$work/$name.log")"; return; }
        grep -qF -- "tavorin::tavorin 3.${version_minor}: $program" "$work/$name.log" ||
            fail "$name: tavorin::tavorin is not $program: $(grep 'tavorin::' "$work/$name.log")"
        limit cmake --build "$work/$name" > "$work/$name.build.log" 2>&1 || fail "$name: the build failed: $(tail -n 5 "$work/$name.build.log")"
        cmp -s "$work/$name/sorted/firmware.s19" "$work/expected.s19" || fail "$name: sorted/firmware.s19 is not the conversion"
    }
    version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/lib/cmake/tavorin/tavorinConfigVersion.cmake")
    version_minor=${version#3.}
    [ -n "$version" ] || fail "the version file names no version"

    uses installed "$prefix/lib/cmake/tavorin" "$prefix/bin/tavorin"
    grep -qF "tavorin::check: $prefix/bin/tavorin-check" "$work/installed.log" ||
        fail "installed: tavorin::check is not the installed tavorin-check: $(grep 'tavorin::check' "$work/installed.log")"
    # The installed tree moved, to a path with a space: it follows.
    cp -a "$prefix" "$work/moved prefix"
    uses moved "$work/moved prefix/lib/cmake/tavorin" "$work/moved prefix/bin/tavorin"
    uses build-tree "$build" "$build/tavorin"
    grep -qF "tavorin::check: $build/tavorin-check" "$work/build-tree.log" ||
        fail "build folder: tavorin::check is not the build's tavorin-check: $(grep 'tavorin::check' "$work/build-tree.log")"

    # Versions: another major version is refused, either way.
    for want in 2 4; do
        configure "version-$want" "$prefix/lib/cmake/tavorin" -DWANT=$want -DINPUT="$input" &&
            fail "find_package(tavorin $want) took version $version"
    done
    configure version-3.0 "$prefix/lib/cmake/tavorin" -DWANT=3.0 -DINPUT="$input" || fail "find_package(tavorin 3.0) refused $version"

    # CHECK where no tavorin-check is (an install without it): the
    # configuration stops and says why.
    cp -a "$prefix" "$work/no-check prefix"
    rm "$work/no-check prefix/bin/tavorin-check"
    configure no-check "$work/no-check prefix/lib/cmake/tavorin" -DWANT=3 -DINPUT="$input" &&
        grep -q 'tavorin::check: none' "$work/no-check.log" ||
        fail "an install without tavorin-check: $(grep 'tavorin::check' "$work/no-check.log")"
    configure no-check "$work/no-check prefix/lib/cmake/tavorin" -DWANT=3 -DINPUT="$input" -DCHECK=ON &&
        fail "CHECK without tavorin-check was configured"
    said "$work/no-check.log" 'tavorin-check is not installed beside tavorin' ||
        fail "CHECK without tavorin-check, not said: $(tail -n 5 "$work/no-check.log")"
    # A wrong call stops the configuration.
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(wrong NONE)\nfind_package(tavorin 3 REQUIRED)\ntavorin_sort_srec(INPUT a.s19 OUTPUT b.s19 SIDEWAYS)\n' > "$work/wrong.txt"
    mkdir "$work/wrong" && mv "$work/wrong.txt" "$work/wrong/CMakeLists.txt"
    limit cmake -S "$work/wrong" -B "$work/wrong/build" -Dtavorin_DIR="$prefix/lib/cmake/tavorin" > "$work/wrong.log" 2>&1 &&
        fail "tavorin_sort_srec took an unknown argument"
    said "$work/wrong.log" 'unknown arguments: SIDEWAYS' || fail "the unknown argument is not named: $(tail -n 5 "$work/wrong.log")"

    # With the checker installed beside tavorin (CHECK_PROGRAM, the build's,
    # as the install put it there): run first; a warning passes, an error
    # fails the build and leaves no output.
    cmp -s "$check_program" "$prefix/bin/tavorin-check" || cp "$check_program" "$prefix/bin/tavorin-check"
    tr -d '\r' < "$input" | sed '2s/$/ /' > "$work/checked.s19"
    configure checked "$prefix/lib/cmake/tavorin" -DWANT=3 -DINPUT="$work/checked.s19" -DCHECK=ON ||
        fail "CHECK with tavorin-check: configuring failed: $(tail -n 5 "$work/checked.log")"
    grep -qF "tavorin::check: $prefix/bin/tavorin-check" "$work/checked.log" || fail "tavorin::check is not the installed tavorin-check"
    limit cmake --build "$work/checked" > "$work/checked.build.log" 2>&1 ||
        fail "CHECK: a file the checker passes failed the build: $(tail -n 5 "$work/checked.build.log")"
    [ -s "$work/checked/sorted/firmware.s19" ] || fail "CHECK: no output for a file the checker passes"
    echo "the checker on a file it passes:"; grep -F "$work/checked.s19:" "$work/checked.build.log"
    # An error: a wrong checksum, which tavorin itself takes as it is.
    awk 'NR == 3 { $0 = substr($0, 1, length($0) - 2) (substr($0, length($0) - 1) == "00" ? "01" : "00") } { print }' \
        "$work/checked.s19" > "$work/checked.new" && mv "$work/checked.new" "$work/checked.s19"
    limit cmake --build "$work/checked" > "$work/checked.build.log" 2>&1 && fail "CHECK: an error of the checker did not fail the build"
    grep -qF "$work/checked.s19:3: error:" "$work/checked.build.log" ||
        fail "CHECK: the checker's error is not shown: $(tail -n 5 "$work/checked.build.log")"
    [ -e "$work/checked/sorted/firmware.s19" ] && fail "CHECK: an output was left after the checker's error"
    [ -z "$(leftovers "$work")" ] || fail "left behind: $(leftovers "$work")"
    [ $failed = 0 ] && echo "ok find_package(tavorin 3) of $version: installed, moved, build folder; CHECK"
    exit $failed
fi

# The example: twenty images at once.  Ninja and the Makefile build them with
# the ARM cross compiler where it is installed, make with the host's gcc.
images=20
fw=$work/firmware
mkdir "$fw"
compiler=gcc
case $part in cmake-ninja | makefile) command -v arm-none-eabi-gcc > /dev/null && compiler=arm-none-eabi-gcc ;; esac
case $part in
    cmake-ninja) generator=Ninja ;;
    cmake-make) generator="Unix Makefiles" ;;
esac
if [ $compiler = gcc ]; then
    toolchain=() make_tools=()
else
    toolchain=(--toolchain "$source/examples/firmware/arm-none-eabi.cmake")
    make_tools=(CC=arm-none-eabi-gcc OBJCOPY=arm-none-eabi-objcopy "CFLAGS=-Os -mcpu=cortex-m4 -mthumb")
fi
case $part in
    makefile) build_images() { limit make -C "$fw" -f "$source/examples/firmware/Makefile" -j16 ${keep_going:+-k} \
                                   IMAGES=$images TAVORIN_SORT="$prefix/bin/tavorin-sort" "${make_tools[@]}"; } ;;
    cmake-ninja) build_images() { limit cmake --build "$fw" -- -j16 ${keep_going:+-k 0}; } ;;
    cmake-make) build_images() { limit cmake --build "$fw" -- -j16 ${keep_going:+-k}; } ;;
esac
if [ "$part" != makefile ]; then
    limit cmake -S "$source/examples/firmware" -B "$fw" -G "$generator" "${toolchain[@]}" \
        -Dtavorin_DIR="$prefix/lib/cmake/tavorin" -DFIRMWARE_IMAGES=$images > "$work/configure.log" 2>&1 ||
        { echo "FAIL: configuring: $(tail -n 5 "$work/configure.log")"; exit 1; }
fi
# snapshot: every image file with its time of last change.
snapshot() { (cd "$fw" && find . -maxdepth 1 -name 'image*' -printf '%f %T@\n' | LC_ALL=C sort); }
check_images() {  # check_images WHEN [SKIP]: each image is its input's conversion
    local n
    for n in $(seq 1 $images); do
        [ "$n" = "${2:-}" ] && continue
        reference "$fw/image$n.srec" > "$work/expected.s19"
        [ -s "$work/expected.s19" ] || { fail "$1: image$n.srec is not converted by tavorin"; continue; }
        cmp -s "$fw/image$n.s19" "$work/expected.s19" || fail "$1: image$n.s19 is not the conversion of image$n.srec"
    done
    [ -z "$(leftovers "$fw")" ] || fail "$1: left behind: $(leftovers "$fw" | tr '\n' ' ')"
}

keep_going=
build_images > "$work/first.log" 2>&1 || fail "the first build failed: $(grep -i -m 5 'tavorin\|error' "$work/first.log")"
check_images "the first build"
first=$(snapshot)

build_images > "$work/second.log" 2>&1 || fail "the second build failed: $(tail -n 5 "$work/second.log")"
[ "$(snapshot)" = "$first" ] || fail "the second build changed: $(diff <(echo "$first") <(snapshot) | grep '^>' | tr '\n' ' ')"
[ "$part" = cmake-ninja ] && { grep -q 'no work to do' "$work/second.log" || fail "ninja found work the second time: $(tail -n 3 "$work/second.log")"; }

# One input touched: its image alone is made again.
touch "$fw/image7.srec"
touched=$(snapshot)
build_images > "$work/third.log" 2>&1 || fail "the build after a touch failed: $(tail -n 5 "$work/third.log")"
changed=$(diff <(echo "$touched") <(snapshot) | sed -n 's/^> \([^ ]*\) .*/\1/p' | tr '\n' ' ')
[ "$changed" = "image7.s19 " ] || fail "after touching image7.srec the build changed: ${changed:-nothing}"
check_images "after a touch"

# A bad input: the build fails naming it; no image of it is left, the others
# are as they were.
printf 'S00600004844521B\r\nnot a record\r\nS9030000FC\r\n' > "$fw/image5.srec"
before=$(snapshot | grep -v '^image5\.')
keep_going=1
build_images > "$work/bad.log" 2>&1 && fail "the build with a bad input succeeded"
grep -q "image5\.srec.*Invalid S-Record Format" "$work/bad.log" ||
    fail "the failure does not name image5.srec with tavorin's message: $(grep -m 5 -i 'tavorin' "$work/bad.log")"
[ -e "$fw/image5.s19" ] && fail "image5.s19 was left after its input failed"
[ "$(snapshot | grep -v '^image5\.')" = "$before" ] || fail "the other images changed with a bad input"
check_images "with a bad input" 5
[ $failed = 0 ] && echo "ok $part ($compiler): $images images at once, again, one touched, one bad"
exit $failed
