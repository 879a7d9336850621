#!/usr/bin/env bash
# `cmake --install` into a prefix, and the Debian package unpacked into a
# scratch root, each hold the program and its manual page, and the installed
# program converts the shipped example exactly as the build's does.
#   install.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

(cd "$work" && mkdir reference && cd reference && "$build/tavorin" "$source/examples/firmware.s19") ||
    fail "the build's tavorin failed on the example"

check_tree() {  # check_tree ROOT WHAT
    [ -x "$1/bin/tavorin" ] || fail "$2: no bin/tavorin"
    [ -f "$1/share/man/man1/tavorin.1" ] || fail "$2: no share/man/man1/tavorin.1"
    cmp -s "$1/share/man/man1/tavorin.1" "$source/doc/tavorin.1" || fail "$2: the manual page differs"
    mkdir -p "$work/run-$2"
    (cd "$work/run-$2" && "$1/bin/tavorin" "$source/examples/firmware.s19") || fail "$2: tavorin failed"
    cmp -s "$work/run-$2/~new.s19" "$work/reference/~new.s19" || fail "$2: the output differs"
}

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
check_tree "$work/prefix" install

command -v dpkg >/dev/null || { echo "FAIL: dpkg is missing"; exit 1; }
(cd "$build" && cpack -B "$work/package" > "$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    fail "cpack made no .deb"
else
    dpkg -x "$deb" "$work/root"
    check_tree "$work/root/usr" package
    extra=$(cd "$work/root" && find . -type f | grep -v -e '^./usr/bin/tavorin$' -e '^./usr/share/man/man1/tavorin.1')
    [ -z "$extra" ] || fail "the package holds more: $extra"
    echo "package: $(basename "$deb")"
fi
[ $failed = 0 ] && echo "ok install and package"
exit $failed
