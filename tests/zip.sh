#!/usr/bin/env bash
# The Windows zip holds tavorin.exe, the README, the licence and the manual
# page as HTML, at its top, and the tavorin.exe in it converts the shipped
# example as the build's does.
#   zip.sh BUILD_DIR SOURCE_DIR COMMAND...   (COMMAND: how to start a Windows program, e.g. wine)
set -u
build=$1 source=$2
shift 2
run=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
command -v unzip >/dev/null || { echo "FAIL: unzip is missing (tests/deps.sh installs it)"; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/package" > "$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
zip=$(ls "$work"/package/*.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || { echo "FAIL: cpack made no zip"; exit 1; }
echo "package: $(basename "$zip")"
listed=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "LICENSE README.md tavorin.exe tavorin.html " ] || fail "the zip holds: $listed"
mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked" || fail "unzip failed"
cmp -s "$work/unpacked/LICENSE" "$source/LICENSE" || fail "the licence differs"
cmp -s "$work/unpacked/README.md" "$source/README.md" || fail "the README differs"
grep -q 'Cannot open input file' "$work/unpacked/tavorin.html" || fail "tavorin.html is not the manual page"
for exe in "$build/tavorin.exe" "$work/unpacked/tavorin.exe"; do
    dir=$work/run-$(basename "$(dirname "$exe")")
    mkdir "$dir"
    cp "$source/examples/firmware.s19" "$dir/"
    (cd "$dir" && "${run[@]}" "$exe" firmware.s19) || fail "$exe failed"
done
cmp -s "$work/run-unpacked/~new.s19" "$work/run-$(basename "$build")/~new.s19" || fail "the zip's tavorin.exe converts otherwise"
[ $failed = 0 ] && echo "ok zip"
exit $failed
