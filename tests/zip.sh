#!/usr/bin/env bash
# The Windows zip holds tavorin.exe, tavorin-check.exe, its own README and
# the licence (both with CR LF ends), the manual pages as styled HTML
# (manual.html, manual-check.html), the web page (tavorin.html), the
# wrapper tavorin-sort.cmd and the CMake package, at its top; the
# tavorin.exe in it converts the shipped example as the build's does, and
# its tavorin-check.exe reports on it.
# Both executables carry the version resource (the project's version, the
# licence's copyright line) and the manifest (long paths, no elevation), as
# windres reads them back.  Without the page's tools (tests/tools.sh,
# package/zip) the zip holds no page: the rest is checked, then the check
# skips (fails where tools are required).
#   zip.sh BUILD_DIR SOURCE_DIR VERSION WINDRES COMMAND...
# (VERSION: the project's; WINDRES: the toolchain's resource compiler;
# COMMAND: how to start a Windows program, e.g. wine)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
build=$1 source=$2 version=$3 windres=$4
shift 4
run=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
command -v unzip >/dev/null || { echo "FAIL: unzip is missing (tests/deps.sh installs it)"; exit 1; }
. "$source/tests/tools.sh"
# shellcheck disable=SC2046
page_tools_missing=$(missing_tools $(check_tools package/zip))

(cd "$build" && cpack -G ZIP -B "$work/package" > "$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
zip=$(ls "$work"/package/*.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || { echo "FAIL: cpack made no zip"; exit 1; }
echo "package: $(basename "$zip")"
listed=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
package_files="lib/ lib/cmake/ lib/cmake/tavorin/ lib/cmake/tavorin/tavorinConfig.cmake lib/cmake/tavorin/tavorinConfigVersion.cmake lib/cmake/tavorin/tavorin_sort_srec.cmake"
want="LICENSE README.txt $package_files manual-check.html manual.html tavorin-check.exe tavorin-sort.cmd tavorin.exe tavorin.html "
if [ -n "$page_tools_missing" ] && [ "$listed" = "LICENSE README.txt $package_files manual-check.html manual.html tavorin-check.exe tavorin-sort.cmd tavorin.exe " ]; then
    want=$listed
    echo "no tavorin.html in the zip: $page_tools_missing missing"
fi
[ "$listed" = "$want" ] || fail "the zip holds: $listed, not: $want"
mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked" || fail "unzip failed"
# for_notepad FILE SOURCE: FILE of the zip is SOURCE with CR LF line ends.
for_notepad() {
    local name
    name=$(basename "$1")
    [ -s "$1" ] || fail "the zip's $name is empty"
    [ "$(tr -cd '\n' < "$1" | wc -c)" = "$(grep -c $'\r$' "$1")" ] || fail "$name has lines that do not end in CR LF"
    tr -d '\r' < "$1" | cmp -s - "$2" || fail "$name is not $2 with CR LF ends"
}
for_notepad "$work/unpacked/LICENSE" "$source/LICENSE"
# The wrapper, and the CMake package, found by a project where it was
# unpacked: tavorin::tavorin is the zip's tavorin.exe, beside the wrapper.
cmp -s "$work/unpacked/tavorin-sort.cmd" "$source/wrapper/tavorin-sort.cmd" || fail "tavorin-sort.cmd is not wrapper/tavorin-sort.cmd"
cmake -S "$source/tests/firmware/consumer" -B "$work/consumer" -Dtavorin_DIR="$work/unpacked/lib/cmake/tavorin" -DWANT=3 \
    -DINPUT="$source/examples/firmware.s19" > "$work/consumer.log" 2>&1 || fail "find_package(tavorin 3) of the zip: $(tail -n 5 "$work/consumer.log")"
grep -qF -- "-- tavorin::tavorin $version: $work/unpacked/tavorin.exe" "$work/consumer.log" &&
    grep -qF -- "-- wrapper: $work/unpacked/tavorin-sort.cmd" "$work/consumer.log" ||
    fail "the zip's package names another program: $(grep -e 'tavorin::' -e 'wrapper:' "$work/consumer.log")"
# The README reads in Notepad and stands alone: it is
# packaging/windows/README.txt, it names no page the zip lacks, it says how
# Windows finds tavorin.exe and what a browser names the page's result.
readme=$work/unpacked/README.txt
for_notepad "$readme" "$source/packaging/windows/README.txt"
grep -Eq '\]\(|doc/|\.md\b' "$readme" && fail "README.txt points to files outside the zip: $(grep -E '\]\(|doc/|\.md\b' "$readme" | head -n 3)"
grep -q 'PATH' "$readme" || fail "README.txt does not say where to put tavorin.exe (PATH)"
grep -q 'manual\.html' "$readme" || fail "README.txt does not name manual.html"
grep -q 'tavorin-check\.exe' "$readme" || fail "README.txt does not name tavorin-check.exe"
grep -q 'manual-check\.html' "$readme" || fail "README.txt does not name manual-check.html"
grep -q 'tavorin\.html' "$readme" || fail "README.txt does not name tavorin.html"
grep -q '_new\.s19' "$readme" || fail "README.txt does not say that a browser may save the page's result as _new.s19"
# The manual page is mandoc's HTML of doc/tavorin.1 with the zip's style in
# its head; the web page has the status line its users and tests read, and
# the module inlined ("\0asm" in base64).
manual=$work/unpacked/manual.html page=$work/unpacked/tavorin.html
{ grep -q 'Cannot open input file' "$manual" && grep -q '<title>TAVORIN(1)</title>' "$manual" &&
  ! grep -q 'id="status"' "$manual"; } || fail "manual.html is not the manual page"
style=$(grep -m 1 -n 'max-width' "$source/packaging/windows/manual.css" | cut -d: -f2-)
sed -n '1,/<\/head>/p' "$manual" | grep -qF "$style" || fail "manual.html's head lacks its style (packaging/windows/manual.css)"
cmp -s "$manual" "$build/manual.html" || fail "manual.html is not the build's"
grep -q '<title>TAVORIN-CHECK(1)</title>' "$work/unpacked/manual-check.html" || fail "manual-check.html is not tavorin-check's manual page"
cmp -s "$work/unpacked/manual-check.html" "$build/manual-check.html" || fail "manual-check.html is not the build's"
if [ -e "$page" ] || [ -z "$page_tools_missing" ]; then
    { grep -q 'id="status"' "$page" && grep -q '"AGFzbQ' "$page" && grep -q "<title>tavorin $version:" "$page"; } ||
        fail "tavorin.html is not the web page of tavorin $version"
    cmp -s "$page" "$build/wasi-page/tavorin.html" || fail "tavorin.html is not the build's (wasi-page/tavorin.html)"
fi
for exe in "$build/tavorin.exe" "$work/unpacked/tavorin.exe"; do
    dir=$work/run-$(basename "$(dirname "$exe")")
    mkdir "$dir"
    cp "$source/examples/firmware.s19" "$dir/"
    (cd "$dir" && bounded firmware.s19 "${run[@]}" "$exe" firmware.s19) || fail "$exe failed"
done
# The zip's tavorin-check.exe is the build's, and reports on the example.
cmp -s "$build/tavorin-check.exe" "$work/unpacked/tavorin-check.exe" ||
    cmp -s <(cd "$source/examples" && "${run[@]}" "$build/tavorin-check.exe" firmware.s19) \
        <(cd "$source/examples" && "${run[@]}" "$work/unpacked/tavorin-check.exe" firmware.s19) ||
    fail "the zip's tavorin-check.exe reports otherwise than the build's"
(cd "$source/examples" && "${run[@]}" "$work/unpacked/tavorin-check.exe" firmware.s19) | grep -q '; tavorin converts it; 0 errors' ||
    fail "the zip's tavorin-check.exe does not report on the example"
# resources EXE: the version resource and the manifest of EXE.
resources() {
    local exe=$1 rc=$work/resources.rc manifest=$work/manifest.xml numbers copyright key want
    "$windres" -J coff -O rc -i "$exe" -o "$rc" 2> "$work/windres.err" ||
        { fail "$exe: windres reads no resources: $(cat "$work/windres.err")"; return; }
    numbers="$(echo "$version" | sed 's/\./, /g'), 0"
    grep -qx " FILEVERSION $numbers" "$rc" || fail "$exe: FILEVERSION is not $numbers: $(grep FILEVERSION "$rc")"
    grep -qx " PRODUCTVERSION $numbers" "$rc" || fail "$exe: PRODUCTVERSION is not $numbers: $(grep PRODUCTVERSION "$rc")"
    copyright=$(grep -m 1 '^Copyright ' "$source/LICENSE")
    while IFS='|' read -r key want; do
        grep -qxF "      VALUE \"$key\", \"$want\"" "$rc" ||
            fail "$exe: $key is not \"$want\": $(grep "VALUE \"$key\"" "$rc")"
    done <<EOF
FileVersion|$version
ProductVersion|$version
ProductName|tavorin
LegalCopyright|$copyright
OriginalFilename|tavorin.exe
EOF
    # The manifest (type 24), its strings as written.
    awk '/^1 24 / { m = 1; next } m && /^END$/ { exit } m && /^  "/ { sub(/^  "/, ""); sub(/(\\n)?"$/, ""); gsub(/""/, "\""); print }' \
        "$rc" > "$manifest"
    [ -s "$manifest" ] || { fail "$exe: no manifest"; return; }
    for want in '<ws2:longPathAware>true</ws2:longPathAware>' \
                '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
                '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
        grep -qF "$want" "$manifest" || fail "$exe: the manifest lacks $want"
    done
}
resources "$build/tavorin.exe"
resources "$work/unpacked/tavorin.exe"
cmp -s "$work/run-unpacked/~new.s19" "$work/run-$(basename "$build")/~new.s19" || fail "the zip's tavorin.exe converts otherwise"
[ $failed = 0 ] || exit 1
[ -e "$page" ] && { echo "ok zip"; exit 0; }
echo "ok zip, but for tavorin.html"
need_tools package/zip
