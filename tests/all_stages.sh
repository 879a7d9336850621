#!/usr/bin/env bash
# tests/all.sh chooses its stages by the tools that are there and closes with
# one line a stage and the sum: run here with a PATH that holds only the
# tools each scenario names (every other tool a stage needs is taken away),
# as root and as another user (tests/stages.sh's root check replaced), and
# with the stages themselves replaced by small CTest folders, so that nothing
# is built.
#   all_stages.sh SOURCE_DIR
set -u
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $scenario: $*"; failed=1; }
. "$source/tests/stages.sh"

every_tool=
for stage in $stage_names; do every_tool="$every_tool $(stage_tools "$stage")"; done
base="cmake g++ musl-gcc $peer_tools $manual_tools $package_tools git"

# make_path NAME TOOL...: a folder of the system's commands without any tool a
# stage needs, and a stand-in for each TOOL named.  A stand-in clang++ says
# it is version CLANG (16 unless set) and links a fuzzer when FUZZER_LINKS=1.
make_path() {
    local dir=$work/path-$1 tool
    shift
    mkdir "$dir"
    ln -s /usr/bin/* "$dir/"
    [ -L /bin ] || ln -sf /bin/* "$dir/"
    for tool in $every_tool; do rm -f "$dir/$tool"; done
    ln -sf "$(command -v ctest)" "$dir/ctest"
    for tool in "$@"; do
        printf '#!/bin/sh\nexit 0\n' > "$dir/$tool"
        chmod +x "$dir/$tool"
    done
    if [ -f "$dir/clang++" ]; then
        printf '#!/bin/sh\n[ "$1" = -dumpversion ] && { echo %s.0.6; exit 0; }\n[ "%s" = 1 ]\n' \
            "${CLANG:-16}" "${FUZZER_LINKS:-0}" > "$dir/clang++"
    fi
    echo "$dir"
}

hooks() {  # hooks ROOT(0|1) [MORE CODE]: the test's replacements
    local file=$work/hooks-$scenario
    if [ "$1" = 1 ]; then echo 'is_root() { true; }'; else echo 'is_root() { false; }'; fi > "$file"
    printf '%s\n' "${2:-}" >> "$file"
    echo "$file"
}

run_all() {  # run_all PATH HOOKS [ALL.SH OPTION]: all.sh's output in $out, its status in $status
    out=$(PATH=$1 TAVORIN_TEST_HOOKS=$2 FUZZ_SECONDS=5 bash "$source/tests/all.sh" ${3:-} 2>&1)
    status=$?
}

# expect_line TEXT: one line of all.sh's output is TEXT, exactly.
expect_line() {
    printf '%s\n' "$out" | grep -qxF -- "$1" ||
        fail "no line \"$1\" in what all.sh printed from its summary on:
$(printf '%s\n' "$out" | sed -n '/^deps:/p; /^== summary/,$p')"
}

if [ "$(uname -m)" = x86_64 ]; then
    portable_ran="build without SSE2 (portable line scan), glibc: would run"
else
    portable_ran="build without SSE2 (portable line scan), glibc: skipped: not an x86-64 machine"
fi

# A newcomer without root, the cross compilers, wine or libFuzzer's runtime:
# the native builds and the reproducibility check run, the rest is skipped,
# each stage with the line that brings its own tools.
scenario=newcomer
path=$(make_path newcomer $base clang++)
run_all "$path" "$(hooks 0)" --dry-run
[ $status = 0 ] || fail "all.sh --dry-run exits $status"
expect_line "deps: missing (not root, so nothing is installed): g++-s390x-linux-gnu qemu-user-static g++-i686-linux-gnu g++-mingw-w64-x86-64 mingw-w64 wine wine64 bsdutils unzip libclang-rt-16-dev"
expect_line "release build (musl), install and packages: would run"
expect_line "AddressSanitizer and UBSan build, input read by position: would run"
expect_line "$portable_ran"
expect_line "s390x build under qemu-user: skipped, its tools are missing: apt-get install g++-s390x-linux-gnu qemu-user-static"
expect_line "i686 build under qemu-user: skipped, its tools are missing: apt-get install g++-i686-linux-gnu qemu-user-static"
expect_line "Windows build under wine, and its zip: skipped, its tools are missing: apt-get install g++-mingw-w64-x86-64 mingw-w64 wine wine64 bsdutils unzip"
expect_line "reproducible packages (two clones): would run"
expect_line "fuzz run (5 s): skipped, its tools are missing: apt-get install libclang-rt-16-dev"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "all: 0 passed, 0 failed, 0 skipped" ] || fail "the last line is not the sum"
# deps.sh alone no longer refuses: it says what is missing and succeeds.
deps_out=$(PATH=$path TAVORIN_TEST_HOOKS=$(hooks 0) bash "$source/tests/deps.sh" 2>&1) ||
    fail "deps.sh exits non-zero without root: $deps_out"
printf '%s\n' "$deps_out" | grep -qxF "deps:   windows needs: apt-get install g++-mingw-w64-x86-64 mingw-w64 wine wine64 bsdutils unzip" ||
    fail "deps.sh does not name the Windows stage's packages: $deps_out"

# No musl and no clang, qemu there but no cross compiler: the release build
# waits for musl-tools while the glibc build runs; the cross builds need their
# compilers only; the fuzz run clang and its runtime.
scenario=no-musl
path=$(make_path no-musl cmake g++ $peer_tools $manual_tools $package_tools git qemu-s390x-static qemu-i386-static)
run_all "$path" "$(hooks 0)" --dry-run
[ $status = 0 ] || fail "all.sh --dry-run exits $status"
expect_line "release build (musl), install and packages: skipped, its tools are missing: apt-get install musl-tools"
expect_line "$portable_ran"
expect_line "s390x build under qemu-user: skipped, its tools are missing: apt-get install g++-s390x-linux-gnu"
expect_line "i686 build under qemu-user: skipped, its tools are missing: apt-get install g++-i686-linux-gnu"
expect_line "fuzz run (5 s): skipped, its tools are missing: apt-get install clang libclang-rt-14-dev"

# As root the same machine gets everything installed and skips no stage.
scenario=root
path=$(make_path root $base clang++)
run_all "$path" "$(hooks 1)" --dry-run
[ $status = 0 ] || fail "all.sh --dry-run exits $status"
expect_line "deps: would install g++-s390x-linux-gnu qemu-user-static g++-i686-linux-gnu g++-mingw-w64-x86-64 mingw-w64 wine wine64 bsdutils unzip libclang-rt-16-dev"
expect_line "s390x build under qemu-user: would run, once tests/deps.sh has installed g++-s390x-linux-gnu qemu-user-static"
expect_line "fuzz run (5 s): would run, once tests/deps.sh has installed libclang-rt-16-dev"
printf '%s\n' "$out" | grep -q ': skipped' && fail "a stage is skipped as root:
$out"

# Every tool there, the stages replaced by CTest folders: a failing stage
# (a build that fails, a failing test, a failing check) does not stop the
# later ones, the counts are summed, and the status says that something
# failed.  A test that fails once and then passes under --repeat counts once,
# as passed; a skipped test (status 77) neither passes nor fails.
scenario=stages-run
ctest_folder() {  # ctest_folder NAME TEST=COMMAND...
    local dir=$work/ctest-$1 entry
    shift
    mkdir "$dir"
    for entry in "$@"; do
        printf 'add_test(%s "/bin/sh" "-c" "%s")\n' "${entry%%=*}" "${entry#*=}"
        echo "set_tests_properties(${entry%%=*} PROPERTIES SKIP_RETURN_CODE 77)"
    done > "$dir/CTestTestfile.cmake"
    echo "$dir"
}
good=$(ctest_folder good a='exit 0' b='exit 0' c='exit 77')
mixed=$(ctest_folder mixed a='exit 0' b='exit 1')
flaky=$(ctest_folder flaky a='exit 0' b="[ -f $work/once ] || { touch $work/once; exit 1; }")
path=$(FUZZER_LINKS=1 make_path all $every_tool)
stages="stage_release() { run_ctest $good; }
stage_sanitize() { false; }
stage_portable() { run_ctest $mixed; }
stage_s390x() { run_ctest $good; }
stage_i686() { run_ctest $good; }
stage_windows() { run_ctest $flaky --repeat until-pass:2; }
stage_reproducible() { one_test false; }
stage_fuzz() { one_test true; }"
run_all "$path" "$(hooks 0 "$stages")"
[ $status != 0 ] || fail "all.sh exits 0 although stages failed"
expect_line "release build (musl), install and packages: ran: 2 passed, 0 failed, 1 skipped"
expect_line "AddressSanitizer and UBSan build, input read by position: FAILED before its tests ran, status 1 (counted as 1 failed)"
if [ "$(uname -m)" = x86_64 ]; then
    expect_line "build without SSE2 (portable line scan), glibc: ran: 1 passed, 1 failed"
    sum="all: 10 passed, 3 failed, 3 skipped"
else
    sum="all: 9 passed, 2 failed, 3 skipped"
fi
expect_line "s390x build under qemu-user: ran: 2 passed, 0 failed, 1 skipped"
expect_line "Windows build under wine, and its zip: ran: 2 passed, 0 failed"
expect_line "reproducible packages (two clones): ran: 0 passed, 1 failed"
expect_line "fuzz run (5 s): ran: 1 passed, 0 failed"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "$sum" ] || fail "the last line is not \"$sum\""

# The same with every stage passing: status 0.
scenario=stages-pass
rm -f "$work/once"
stages="stage_release() { run_ctest $good; }
stage_sanitize() { run_ctest $good; }
stage_portable() { run_ctest $good; }
stage_s390x() { run_ctest $good; }
stage_i686() { run_ctest $good; }
stage_windows() { run_ctest $flaky --repeat until-pass:2; }
stage_reproducible() { one_test true; }
stage_fuzz() { one_test true; }"
run_all "$path" "$(hooks 0 "$stages")"
[ $status = 0 ] || fail "all.sh exits $status although every stage passed:
$out"
printf '%s\n' "$out" | tail -n 1 | grep -qx 'all: [0-9]* passed, 0 failed, [0-9]* skipped' || fail "the last line does not sum to no failure"

[ $failed = 0 ] && echo "ok stage selection and summary of tests/all.sh"
exit $failed
