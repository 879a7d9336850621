#!/usr/bin/env bash
# Two fresh clones of the commit checked out here, in folders of different
# names, under different umasks (022, and 002 as many systems give users),
# built (the release preset, which sets nothing) and packaged one after the
# other with nothing set by the caller, give byte-identical packages.
# (Uncommitted changes are not in the clones.)
#   reproducible.sh [SOURCE_DIR]   (CMAKE_BUILD_PARALLEL_LEVEL: the builds' jobs)
# The release preset's tests run it apart, by its label (ctest --preset
# reproducible).
set -u
source=$(cd "${1:-$(dirname "$0")/..}" && pwd)
. "$source/tests/tools.sh"
need_tools package/reproducible
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
commit=$(git -C "$source" rev-parse HEAD) || { echo "FAIL: $source is not a git checkout"; exit 1; }

for clone in first second-clone-with-a-longer-name; do
    case $clone in first) umask 022 ;; *) umask 002 ;; esac
    git clone -q "$source" "$work/$clone" && git -C "$work/$clone" checkout -q "$commit" || { echo "FAIL: git clone"; exit 1; }
    (
        cd "$work/$clone" &&
        cmake --preset release > ../"$clone".log 2>&1 &&
        cmake --build --preset release >> ../"$clone".log 2>&1 &&
        cd build && cpack >> ../../"$clone".log 2>&1
    ) || { echo "FAIL: the build in $clone failed:"; tail -20 "$work/$clone.log"; exit 1; }
    # Apart in time, so that anything taken from the clock would differ.
    sleep 1
done

for package in $(cd "$work/first/build" && ls *.deb *.rpm); do
    if cmp -s "$work/first/build/$package" "$work/second-clone-with-a-longer-name/build/$package"; then
        echo "same bytes: $package ($(sha256sum < "$work/first/build/$package" | cut -c1-16))"
    else
        echo "FAIL: $package differs between the two clones"
        failed=1
    fi
done
[ -n "${package:-}" ] || { echo "FAIL: no package was made"; failed=1; }
[ $failed = 0 ] && echo "ok reproducible packages of $commit"
exit $failed
