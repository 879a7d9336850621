#!/usr/bin/env bash
# The install and the packages of tavorin, one part a test:
#   install  `cmake --install` into a prefix holds the files it should, the
#            program it installs converts the shipped example exactly as the
#            build's does (and its tavorin-check reports on it as the
#            build's does), and the manual page's footer, the changelogs and
#            the help text name the project's version;
#   deb      the .deb holds the same files (and lintian's overrides), the same
#            stripped programs to the byte as the install, its name and version
#            are the project's, and lintian finds nothing to report;
#   rpm      the same of the .rpm, and rpmlint finds nothing to report.
#   packages.sh PART BUILD_DIR SOURCE_DIR VERSION     (VERSION: CMake's project version)
# Where the tools of the deb or the rpm part are missing, the part is skipped
# (exit status 77, the reason printed); with TAVORIN_TOOLS_REQUIRED set (as
# CI sets it) it fails.  The install part never skips.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
part=$1 build=$2 source=$3 version=$4
. "$source/tests/tools.sh"
case $part in
    install) need_tools install/prefix required ;;
    deb | rpm) need_tools "package/$part" ;;
    *) echo "FAIL: unknown part '$part' (install, deb or rpm)"; exit 1 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

(cd "$work" && mkdir reference && cd reference && bounded "$source/examples/firmware.s19" "$build/tavorin" "$source/examples/firmware.s19") ||
    fail "the build's tavorin failed on the example"
# tavorin-check's report on the example, from the build's.
(cd "$source/examples" && "$build/tavorin-check" firmware.s19) > "$work/check-reference" ||
    fail "the build's tavorin-check finds an error in the example"

expected_files='bin/tavorin
bin/tavorin-check
bin/tavorin-sort
lib/cmake/tavorin/tavorinConfig.cmake
lib/cmake/tavorin/tavorinConfigVersion.cmake
lib/cmake/tavorin/tavorin_sort_srec.cmake
share/doc/tavorin/changelog.gz
share/doc/tavorin/copyright
share/man/man1/tavorin-check.1.gz
share/man/man1/tavorin.1.gz
share/man/man1/tavorin-sort.1.gz'

check_tree() {  # check_tree ROOT WHAT [EXTRA FILE...]
    local root=$1 what=$2
    shift 2
    local want=$expected_files
    for extra in "$@"; do want=$(printf '%s\n%s' "$want" "$extra"); done
    local have
    have=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    [ "$have" = "$(printf '%s\n' "$want" | LC_ALL=C sort)" ] || fail "$what holds: $(echo $have)"
    [ -x "$root/bin/tavorin" ] || fail "$what: bin/tavorin is not executable"
    [ -x "$root/bin/tavorin-sort" ] || fail "$what: bin/tavorin-sort is not executable"
    cmp -s "$root/bin/tavorin-sort" "$source/wrapper/tavorin-sort" || fail "$what: bin/tavorin-sort is not wrapper/tavorin-sort"
    cmp -s "$root/lib/cmake/tavorin/tavorin_sort_srec.cmake" "$source/cmake/package/tavorin_sort_srec.cmake" ||
        fail "$what: lib/cmake/tavorin/tavorin_sort_srec.cmake is not cmake/package/tavorin_sort_srec.cmake"
    grep -q "^set(PACKAGE_VERSION \"$version\")\$" "$root/lib/cmake/tavorin/tavorinConfigVersion.cmake" ||
        fail "$what: the package's version file does not name $version"
    gzip -dc "$root/share/man/man1/tavorin.1.gz" | cmp -s - "$source/doc/tavorin.1" || fail "$what: the manual page differs"
    gzip -dc "$root/share/man/man1/tavorin-sort.1.gz" | cmp -s - "$source/doc/tavorin-sort.1" || fail "$what: tavorin-sort's manual page differs"
    gzip -dc "$root/share/man/man1/tavorin-check.1.gz" | cmp -s - "$source/doc/tavorin-check.1" ||
        fail "$what: tavorin-check's manual page differs"
    cmp -s "$root/share/doc/tavorin/copyright" "$source/packaging/copyright" || fail "$what: the copyright file differs"
    gzip -dc "$root/share/doc/tavorin/changelog.gz" | cmp -s - "$source/packaging/changelog" || fail "$what: the changelog differs"
    mkdir -p "$work/run-$what"
    (cd "$work/run-$what" && bounded "$source/examples/firmware.s19" "$root/bin/tavorin" "$source/examples/firmware.s19") || fail "$what: tavorin failed"
    cmp -s "$work/run-$what/~new.s19" "$work/reference/~new.s19" || fail "$what: the output differs"
    (cd "$source/examples" && "$root/bin/tavorin-check" firmware.s19) | cmp -s - "$work/check-reference" ||
        fail "$what: tavorin-check's report on the example differs from the build's"
}

if [ "$part" = install ]; then
    # The version: the help text names its first two parts ("Version 3.0"),
    # everything else the whole of it.
    help=$("$build/tavorin" '?' 2>&1 >/dev/null)
    help_version=$(printf '%s\n' "$help" | sed -n 's/.* - Version \([0-9.]*\)[^0-9.]*$/\1/p')
    [ "$help_version" = "${version%.*}" ] || fail "the help text says version '$help_version', the project is $version"
    grep -qx "\.TH TAVORIN 1 [0-9-]* \"tavorin $version\" \"User Commands\"" "$source/doc/tavorin.1" ||
        fail "the manual page's footer does not name tavorin $version: $(grep '^\.TH' "$source/doc/tavorin.1")"
    head -n 1 "$source/packaging/changelog" | grep -q "^tavorin ($version) " ||
        fail "the changelog's last entry is not $version: $(head -n 1 "$source/packaging/changelog")"
    head -n 1 "$source/packaging/rpm-changelog" | grep -q " - $version-1\$" ||
        fail "the rpm changelog's last entry is not $version-1: $(head -n 1 "$source/packaging/rpm-changelog")"
fi

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
if [ "$part" = install ]; then
    check_tree "$work/prefix" install
    [ $failed = 0 ] && echo "ok install of tavorin $version"
    exit $failed
fi

case $part in deb) generator=DEB ;; rpm) generator=RPM ;; esac
(cd "$build" && cpack -G "$generator" -B "$work/package" > "$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
package=$(ls "$work"/package/*."$part" 2>/dev/null | head -n 1)

check_deb() {
    local deb=$1 deb_version report
    echo "package: $(basename "$deb")"
    case $(basename "$deb") in tavorin_"$version"_*.deb) ;; *) fail "the .deb's name does not name $version" ;; esac
    deb_version=$(dpkg-deb -f "$deb" Version)
    [ "$deb_version" = "$version" ] || fail "dpkg-deb -f Version says $deb_version, the project is $version"
    dpkg -x "$deb" "$work/deb-root"
    check_tree "$work/deb-root/usr" deb share/lintian/overrides/tavorin
    for program in tavorin tavorin-check; do
        cmp -s "$work/deb-root/usr/bin/$program" "$work/prefix/bin/$program" ||
            fail "the .deb's bin/$program is not the bytes cmake --install installs"
    done
    # Errors, warnings and the pedantic tags fail; the overridden ones are listed.
    report=$(lintian --pedantic --fail-on error,warning,pedantic "$deb" 2>&1) || fail "lintian: $report"
    echo "lintian, overridden: $(lintian --pedantic --show-overrides "$deb" 2>/dev/null | grep '^O:')"
}

check_rpm() {
    local rpm=$1 rpm_version listed want report summary
    echo "package: $(basename "$rpm")"
    case $(basename "$rpm") in tavorin-"$version"-1.*.rpm) ;; *) fail "the .rpm's name does not name $version-1" ;; esac
    rpm_version=$(rpm -qp --qf '%{VERSION}-%{RELEASE}' "$rpm" 2>/dev/null)
    [ "$rpm_version" = "$version-1" ] || fail "rpm -qp says $rpm_version, the project is $version"
    mkdir "$work/rpm-root"
    (cd "$work/rpm-root" && rpm2cpio "$rpm" | cpio -idm --quiet) || fail "rpm2cpio failed"
    check_tree "$work/rpm-root/usr" rpm
    for program in tavorin tavorin-check; do
        cmp -s "$work/rpm-root/usr/bin/$program" "$work/prefix/bin/$program" ||
            fail "the .rpm's bin/$program is not the bytes cmake --install installs"
    done
    listed=$(rpm -qlp "$rpm" 2>/dev/null)
    want=$(printf '/usr/%s\n' $expected_files; echo /usr/share/doc/tavorin; echo /usr/lib/cmake/tavorin)
    [ "$(echo "$listed" | LC_ALL=C sort)" = "$(echo "$want" | LC_ALL=C sort)" ] || fail "rpm -qlp lists: $(echo $listed)"
    report=$(rpmlint -c "$source/packaging/rpmlint.toml" "$rpm" 2>&1)
    summary=$(echo "$report" | grep 'packages and')
    case $summary in
        *" 0 errors, 0 warnings"*) echo "rpmlint: $summary" ;;
        *) fail "rpmlint: $report" ;;
    esac
}

if [ -z "$package" ]; then
    fail "cpack made no .$part"
elif [ "$part" = deb ]; then
    check_deb "$package"
else
    check_rpm "$package"
fi

[ $failed = 0 ] && echo "ok the $part package of tavorin $version"
exit $failed
