#!/usr/bin/env bash
# Checks, without running it, that FILE is a macOS executable for ARCH
# (aarch64 or x86_64): a 64-bit Mach-O executable for that processor, built
# for macOS, that starts through the system's loader (an entry point, not a
# static image) and links against the system's C library, libSystem.
#   mach_o.sh FILE ARCH
set -u
file=$1 arch=$2
case $arch in
    aarch64) cpu=16777228 cpu_name=arm64 ;;   # CPU_TYPE_ARM64
    x86_64) cpu=16777223 cpu_name=x86_64 ;;   # CPU_TYPE_X86_64
    *) echo "mach_o.sh: no such architecture: $arch" >&2; exit 2 ;;
esac
fail() { echo "FAIL $file: $*"; exit 1; }
[ -f "$file" ] || fail "no such file"

# The header and the load commands, as bytes; u32 OFFSET is the
# little-endian word there, text_at OFFSET the NUL-ended text.
# shellcheck disable=SC2207
bytes=($(od -An -v -tu1 -N 65536 "$file"))
u32() { echo $(( bytes[$1] | bytes[$1 + 1] << 8 | bytes[$1 + 2] << 16 | bytes[$1 + 3] << 24 )); }
text_at() {
    local at=$1 out=
    while [ "$at" -lt ${#bytes[@]} ] && [ "${bytes[at]}" != 0 ]; do
        out+=$(printf '%b' "\\0$(printf %03o "${bytes[at]}")")
        at=$((at + 1))
    done
    echo "$out"
}

[ ${#bytes[@]} -ge 32 ] || fail "too short for a Mach-O header"
[ "$(u32 0)" = $((0xfeedfacf)) ] || fail "not a 64-bit little-endian Mach-O file (magic $(printf %x "$(u32 0)"))"
[ "$(u32 4)" = $cpu ] || fail "not for $cpu_name (cpu type $(u32 4))"
[ "$(u32 12)" = 2 ] || fail "not an executable (file type $(u32 12))"
[ $((32 + $(u32 20))) -le ${#bytes[@]} ] || fail "its load commands ($(u32 20) bytes) end past the first 64 KiB or the file"

commands=$(u32 16) at=32 entry=0 platform='' minimum=0 libraries=()
for ((i = 0; i < commands; i++)); do
    command=$(u32 $at) size=$(u32 $((at + 4)))
    if [ "$size" -lt 8 ] || [ $((at + size)) -gt ${#bytes[@]} ]; then fail "load command $i has size $size"; fi
    case $command in
        $((0x80000028))) entry=1 ;;                                       # LC_MAIN
        12) libraries+=("$(text_at $((at + $(u32 $((at + 8))))))") ;;      # LC_LOAD_DYLIB
        50) platform=$(u32 $((at + 8))) minimum=$(u32 $((at + 12))) ;;     # LC_BUILD_VERSION
    esac
    at=$((at + size))
done
[ "$platform" = 1 ] || fail "not built for macOS (platform ${platform:-unknown})"
[ $entry = 1 ] || fail "no entry point for the system's loader (LC_MAIN)"
printf '%s\n' "${libraries[@]}" | grep -qx /usr/lib/libSystem.B.dylib ||
    fail "not linked against /usr/lib/libSystem.B.dylib: ${libraries[*]:-no library}"
echo "ok $file: Mach-O executable for $cpu_name, macOS $((minimum >> 16)).$((minimum >> 8 & 255)) and later, linked against ${libraries[*]}"
