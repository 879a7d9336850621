# The stages of tests/all.sh, one a line, in the order of its summary: the
# stage's name, its workflow presets (CMakePresets.json; several joined by
# commas), and the tools it cannot run without (written as in
# tests/tools.sh, which also lists the checks that need tools of their own).
# Sourced by tests/all.sh, tests/deps.sh and tests/all_stages.sh.
. "$(dirname "${BASH_SOURCE[0]}")/tools.sh"

stage_table='
release   release                   cmake g++ musl-gcc=musl-tools
sanitize  sanitize,sanitize-mapped  cmake g++
sanitize-clang sanitize-clang       cmake clang++=clang
coverage  coverage                  cmake g++ gcov=gcc gcovr
portable  portable                  cmake g++
s390x     s390x                     cmake s390x-linux-gnu-g++=g++-s390x-linux-gnu qemu-s390x-static=qemu-user-static
i686      i686                      cmake i686-linux-gnu-g++=g++-i686-linux-gnu qemu-i386-static=qemu-user-static
aarch64   aarch64                   cmake aarch64-linux-gnu-g++=g++-aarch64-linux-gnu qemu-aarch64-static=qemu-user-static
armhf     armhf                     cmake arm-linux-gnueabihf-g++=g++-arm-linux-gnueabihf qemu-arm-static=qemu-user-static
windows   windows                   cmake x86_64-w64-mingw32-g++=g++-mingw-w64-x86-64,mingw-w64 wine=wine,wine64 wineserver=wine,wine64 wineboot=wine,wine64 script=bsdutils mandoc unzip zig node=nodejs web-packages
macos     macos-arm64,macos-x86_64  cmake zig
wasi      wasi                      cmake zig node=nodejs
fuzz      fuzz,fuzz-mapped          cmake clang++=clang libfuzzer
'

# Why a stage means nothing on this machine, if it does not.
stage_unfit() {
    case $1 in
        portable) [ "$(uname -m)" = x86_64 ] || echo "not an x86-64 machine" ;;
    esac
}

stage_names=$(printf '%s\n' "$stage_table" | awk 'NF { print $1 }' | paste -sd ' ' -)
stage_field() {  # stage_field STAGE N: the Nth field of the stage's row (3: the rest)
    printf '%s\n' "$stage_table" | awk -v s="$1" -v n="$2" '$1 == s {
        if (n < 3) { print $n; exit }
        $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }'
}
stage_presets() { stage_field "$1" 2 | tr ',' ' '; }
stage_tools() { stage_field "$1" 3; }

# The packages that bring the missing tools of the stages named and of every
# check that needs tools (what tests/deps.sh installs).
missing_packages() {
    local stage tools
    tools=$(printf '%s\n' "$tool_checks" | awk 'NF { $1 = ""; print }')
    for stage in "$@"; do
        [ -n "$(stage_unfit "$stage")" ] && continue
        tools="$tools $(stage_tools "$stage")"
    done
    # shellcheck disable=SC2086
    missing_tool_packages $tools
}

# The checks whose tools are missing, "CHECK CHECK..." (none: empty).
missing_checks() {
    local check list=
    for check in $(printf '%s\n' "$tool_checks" | awk 'NF { print $1 }'); do
        # shellcheck disable=SC2046
        [ -n "$(missing_tools $(check_tools "$check"))" ] && list="$list $check"
    done
    echo "${list# }"
}
