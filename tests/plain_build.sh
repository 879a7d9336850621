#!/usr/bin/env bash
# The sources build without CMake, as a team that vendors them into its own
# Makefile builds them: one compiler command with no setting of the project's,
#   COMPILER -std=c++17 -O2 -Isrc src/tavorin.cpp src/textio.cpp src/stored_lines.cpp src/keysort.cpp OS_FILES
# and what it makes converts the shipped example to the same bytes, messages
# and status as the build's own tavorin.
#   plain_build.sh SOURCE_DIR COMPILER OS_FILES [EMULATOR] TAVORIN
# OS_FILES, one argument, is "src/os_posix.cpp src/os_descriptors.cpp" or
# src/os_windows.cpp; EMULATOR (wine, for the Windows build) runs both
# programs.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
source=$1 compiler=$2 os_files=$3
read -r -a os_file_list <<< "$os_files"
shift 3
emulator=()
[ $# = 2 ] && { emulator=("$1"); shift; }
tavorin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $os_files in *windows*) program=$work/tavorin.exe ;; *) program=$work/tavorin ;; esac

(cd "$source" && "$compiler" -std=c++17 -O2 -Isrc src/tavorin.cpp src/textio.cpp src/stored_lines.cpp src/keysort.cpp "${os_file_list[@]}" \
    -o "$program") > "$work/compile.log" 2>&1 ||
    { echo "FAIL: $compiler does not build the sources on their own:"; head -n 20 "$work/compile.log"; exit 1; }

# run NAME COMMAND...: converts the example in the folder NAME, keeping its
# output, messages and status there.  A fresh wine prefix now and then fails
# to start a program (status 1, nothing printed): such a run is made again.
run() {
    local dir=$work/$1 attempt status
    shift
    mkdir "$dir" && cp "$source/examples/firmware.s19" "$dir/" || exit 1
    for attempt in 1 2; do
        (cd "$dir" && bounded firmware.s19 "${emulator[@]}" "$@" firmware.s19 > stdout 2> console < /dev/null)
        status=$?
        if [ "$status" != 1 ] || [ -s "$dir/stdout" ] || [ -s "$dir/console" ]; then break; fi
    done
    echo "$status" > "$dir/status"
}
run plain "$program"
run build "$tavorin"
failed=0
for file in '~new.s19' stdout console status; do
    cmp -s "$work/build/$file" "$work/plain/$file" ||
        { echo "FAIL: $file of the plain build differs from the CMake build's"; failed=1; }
done
[ "$(cat "$work/plain/status")" = 0 ] || { echo "FAIL: the plain build ended with $(cat "$work/plain/status")"; failed=1; }
[ $failed = 0 ] && echo "ok $compiler ... $os_files converts the example as the build does"
exit $failed
