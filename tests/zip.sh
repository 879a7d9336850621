#!/usr/bin/env bash
# The Windows zip holds tavorin.exe, its own README, the licence, the manual
# page as HTML (manual.html) and the web page (tavorin.html), at its top, and
# the tavorin.exe in it converts the shipped example as the build's does.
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
want="LICENSE README.txt manual.html tavorin.exe tavorin.html "
if [ -n "$page_tools_missing" ] && [ "$listed" = "LICENSE README.txt manual.html tavorin.exe " ]; then
    want=$listed
    echo "no tavorin.html in the zip: $page_tools_missing missing"
fi
[ "$listed" = "$want" ] || fail "the zip holds: $listed, not: $want"
mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked" || fail "unzip failed"
cmp -s "$work/unpacked/LICENSE" "$source/LICENSE" || fail "the licence differs"
# The README reads in Notepad and stands alone: every line ends in CR LF,
# it is packaging/windows/README.txt, it names no page the zip lacks, and it
# says how Windows finds tavorin.exe.
readme=$work/unpacked/README.txt
[ -s "$readme" ] || fail "the zip's README is empty"
[ "$(tr -cd '\n' < "$readme" | wc -c)" = "$(grep -c $'\r$' "$readme")" ] || fail "README.txt has lines that do not end in CR LF"
tr -d '\r' < "$readme" | cmp -s - "$source/packaging/windows/README.txt" || fail "README.txt is not packaging/windows/README.txt"
grep -Eq '\]\(|doc/|\.md\b' "$readme" && fail "README.txt points to files outside the zip: $(grep -E '\]\(|doc/|\.md\b' "$readme" | head -n 3)"
grep -q 'PATH' "$readme" || fail "README.txt does not say where to put tavorin.exe (PATH)"
grep -q 'manual\.html' "$readme" || fail "README.txt does not name manual.html"
grep -q 'tavorin\.html' "$readme" || fail "README.txt does not name tavorin.html"
# The manual page is mandoc's HTML of doc/tavorin.1; the web page has the
# status line its users and tests read, and the module inlined ("\0asm" in
# base64).
manual=$work/unpacked/manual.html page=$work/unpacked/tavorin.html
{ grep -q 'Cannot open input file' "$manual" && grep -q '<title>TAVORIN(1)</title>' "$manual" &&
  ! grep -q 'id="status"' "$manual"; } || fail "manual.html is not the manual page"
cmp -s "$manual" "$build/manual.html" || fail "manual.html is not the build's"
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
