#!/usr/bin/env bash
# tests/all.sh, run on a copy of the runner's scripts with a PATH that holds
# only the tools each scenario gives (every tool a stage or a check needs is
# taken away, and stand-ins put for those given), so that nothing is built:
# a stand-in cmake runs each workflow preset, as a scenario says, and writes
# the JUnit file of its test preset.  What is expected comes from the stage
# table (tests/stages.sh) and the table of the checks that need tools
# (tests/tools.sh): a new stage or check needs no edit here.
#   all_stages.sh SOURCE_DIR
set -u
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each scenario says whether tools are required.
unset TAVORIN_TOOLS_REQUIRED
failed=0
fail() { echo "FAIL $scenario: $*"; failed=1; }
mkdir -p "$work/src/tests"
cp "$source"/tests/{all.sh,stages.sh,tools.sh,deps.sh} "$work/src/tests/"
. "$source/tests/stages.sh"

every_tool=
for stage in $stage_names; do every_tool="$every_tool $(tool_names $(stage_tools "$stage"))"; done
every_tool="$every_tool $(printf '%s\n' "$tool_checks" | awk 'NF { $1 = ""; print }' | while read -r t; do tool_names $t; done)"
every_unit=0 fit_stages=0
for stage in $stage_names; do
    [ -n "$(stage_unfit "$stage")" ] && continue
    fit_stages=$((fit_stages + 1))
    every_unit=$((every_unit + $(stage_presets "$stage" | wc -w)))
done
set -- $stage_names
first=$1 second=$2 stages=$#
for stage in $stage_names; do last=$stage; done

# make_path NAME TOOL...: a folder of the system's commands without any tool
# a stage or check needs (nor npm, apt-get, id), with a stand-in for each
# TOOL named that notes its arguments in the folder's file "calls", and a
# stand-in cmake that runs workflow presets (see below).  ROOT=1 makes id
# say root.  A stand-in clang++ links a fuzzer.
make_path() {
    local dir=$work/path-$1 tool
    shift
    mkdir "$dir"
    ln -s /usr/bin/* "$dir/"
    [ -L /bin ] || ln -sf /bin/* "$dir/" 2>/dev/null
    for tool in $every_tool npm apt-get id; do rm -f "$dir/$tool"; done
    for tool in "$@"; do
        printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 0\n' "$tool" "$dir" > "$dir/$tool"
        chmod +x "$dir/$tool"
    done
    # The stand-in clang++ links a fuzzer only where libfuzzer is one of the
    # tools: clang++ alone is another stage's tool too.
    [ ! -f "$dir/clang++" ] || printf '#!/bin/sh\n[ "$1" = -dumpversion ] && { echo 16.0.6; exit 0; }\n%s\nexit 0\n' \
        "$([ -f "$dir/libfuzzer" ] || echo '[ "$1" = -fsanitize=fuzzer ] && exit 1')" > "$dir/clang++"
    printf '#!/bin/sh\n[ "$1" = -u ] && { echo %s; exit 0; }\nexec /usr/bin/id "$@"\n' "$([ "${ROOT:-0}" = 1 ] && echo 0 || echo 1000)" > "$dir/id"
    chmod +x "$dir/id" "$dir/clang++" 2>/dev/null
    # The stand-in cmake: its preset's behaviour is the file behave-PRESET
    # ("pass" unless there is one): pass (one test passes, one skips with a
    # reason), build-fails, test-fails, failed-once (CTest says t/two failed,
    # then its file says it passed), no-junit (CTest ends before it writes
    # its file), or skip-check CHECK REASON...
    cat > "$dir/cmake" <<EOF
#!/bin/bash
[ "\$1" = --workflow ] || exit 0
preset=\$3
echo "\$preset \$(date +%s%N) start \$CTEST_PARALLEL_LEVEL \$CMAKE_BUILD_PARALLEL_LEVEL \${FUZZ_SECONDS:-}" >> "$dir/workflows"
read -r behaviour check reason < "$dir/behave-\$preset" 2>/dev/null || behaviour=pass
sleep 0.15
echo "Executing workflow step 1 of 3: configure preset \"\$preset\""
if [ "\$behaviour" = build-fails ]; then echo "the build of \$preset fails"; exit 1; fi
echo "Executing workflow step 3 of 3: test preset \"\$preset\""
[ "\$behaviour" != no-junit ] || exit 8
[ "\$behaviour" != failed-once ] || echo '1/2 Test #2: t/two ..........***Failed    0.01 sec'
mkdir -p build-junit
{
    echo '<testsuite name="x" tests="2">'
    echo '<testcase name="t/one" status="run"><system-out>ok</system-out></testcase>'
    case \$behaviour in
        test-fails) echo '<testcase name="t/two" status="fail"><failure message="Failed"/><system-out>FAIL it</system-out></testcase>' ;;
        failed-once) echo '<testcase name="t/two" status="run"><system-out>ok at last</system-out></testcase>' ;;
        skip-check) echo "<testcase name=\"\$check\" status=\"notrun\"><skipped message=\"SKIP_RETURN_CODE=77\"/><system-out>SKIP \$check: \$reason"
                    echo '</system-out></testcase>' ;;
        *) echo '<testcase name="t/two" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/><system-out>SKIP two: not &lt;here&gt;</system-out></testcase>' ;;
    esac
    echo '</testsuite>'
} > "build-junit/\$preset.xml"
sleep 0.15
echo "\$preset \$(date +%s%N) end" >> "$dir/workflows"
[ "\$behaviour" != test-fails ]
EOF
    chmod +x "$dir/cmake"
    echo "$dir"
}

run_all() {  # run_all PATH [ALL.SH ARGUMENT...]: all.sh's output in $out, its status in $status
    local path=$1
    shift
    # build-junit/ is kept from run to run: what a workflow did not write
    # this time must not count.
    rm -rf "$work/src/build-logs"
    out=$(PATH=$path TAVORIN_ZIG=$path/zig FUZZ_SECONDS=10 JOBS=${JOBS_GIVEN:-4} bash "$work/src/tests/all.sh" "$@" 2>&1)
    status=$?
}
expect_line() {  # expect_line TEXT: one line of all.sh's output is TEXT, exactly
    printf '%s\n' "$out" | grep -qxF -- "$1" || fail "no line \"$1\" in:
$out"
}
expect_last() {
    [ "$(printf '%s\n' "$out" | tail -n 1)" = "$1" ] ||
        fail "the last line is not \"$1\" but \"$(printf '%s\n' "$out" | tail -n 1)\""
}
stage_lines() {  # the summary's stage lines, their names only
    printf '%s\n' "$out" | sed -n '/^== summary$/,$p' | sed -n 's/^\([a-z0-9_-]*\): .*/\1/p' | grep -vx all | paste -sd ' ' -
}
fit_names() {
    local stage list=
    for stage in "$@"; do [ -n "$(stage_unfit "$stage")" ] || list="$list $stage"; done
    echo "${list# }"
}
unfit_note=
[ $fit_stages = $stages ] || unfit_note="; $((stages - fit_stages)) of $stages stages skipped"

# Every tool there: every workflow of every stage runs, side by side (JOBS=4:
# two at once, each given 2 jobs), the fuzz stage's workflows share
# FUZZ_SECONDS; the summary lists the stages in the table's order, each
# skipped test with its reason; the sum is the plain line.
scenario=all-pass
path=$(make_path all $every_tool)
run_all "$path"
[ $status = 0 ] || fail "all.sh exits $status:
$out"
[ "$(stage_lines)" = "$stage_names" ] || fail "the summary's stages are \"$(stage_lines)\", not \"$stage_names\""
for stage in $(fit_names $stage_names); do
    n=$(stage_presets "$stage" | wc -w)
    expect_line "$stage: ran: $n passed, 0 failed, $n skipped"
    for preset in $(stage_presets "$stage"); do expect_line "  skipped: t/two ($preset): not <here>"; done
    [ -f "$work/src/build-logs/$stage.log" ] || fail "no log build-logs/$stage.log"
done
expect_last "all: $every_unit passed, 0 failed, $every_unit skipped$unfit_note"
[ "$(grep -c ' start ' "$path/workflows")" = $every_unit ] || fail "not $every_unit workflows ran: $(cat "$path/workflows")"
grep ' start ' "$path/workflows" | grep -qv ' start 2 2' && fail "a workflow was not given 2 jobs: $(grep ' start ' "$path/workflows")"
# At most two at once, and two at once at some time.
most=$(sort -k2,2n "$path/workflows" | awk '$3 == "start" { n++; if (n > m) m = n } $3 == "end" { n-- } END { print m }')
[ "$most" = 2 ] || fail "$most workflows ran at once at most, with JOBS=4 (2 expected)"
for preset in $(stage_presets fuzz); do
    grep -q "^$preset [0-9]* start 2 2 $((10 / $(stage_presets fuzz | wc -w)))\$" "$path/workflows" ||
        fail "the fuzz workflow $preset was not given its share of FUZZ_SECONDS=10: $(grep "^$preset " "$path/workflows")"
done

# Stages named run alone, in the table's order; an unknown one is refused.
scenario=named
rm -f "$path/workflows"
run_all "$path" "$last" "$first"
[ $status = 0 ] || fail "all.sh $last $first exits $status"
[ "$(stage_lines)" = "$(fit_names "$first" "$last")" ] || fail "the summary's stages are \"$(stage_lines)\""
[ "$(cut -d' ' -f1 "$path/workflows" | sort -u | paste -sd ' ' -)" = "$(stage_presets "$first") $(stage_presets "$last")" ] ||
[ "$(cut -d' ' -f1 "$path/workflows" | sort -u | paste -sd ' ' -)" = "$(printf '%s\n' $(stage_presets "$first") $(stage_presets "$last") | sort -u | paste -sd ' ' -)" ] ||
    fail "other workflows ran: $(cut -d' ' -f1 "$path/workflows" | sort -u)"
printf '%s\n' "$out" | tail -n 1 | grep -q "; only the stages named: $first, $last\$" || fail "the sum does not say which stages ran: $(printf '%s\n' "$out" | tail -n 1)"
run_all "$path" no-such-stage
[ $status = 2 ] || fail "an unknown stage gives status $status, not 2"

# A build that fails (the first stage), tests that fail (the second), tests
# that end before their JUnit file is written (the last, whose file of the
# run before is there): the other stages still run, the status is 1, the
# failures are named and the failing stages' logs shown before the summary.
scenario=failures
for preset in $(stage_presets "$first"); do echo build-fails > "$path/behave-$preset"; done
for preset in $(stage_presets "$second"); do echo test-fails > "$path/behave-$preset"; done
for preset in $(stage_presets "$last"); do echo no-junit > "$path/behave-$preset"; done
repeated=$(for stage in $(fit_names $stage_names); do case $stage in "$first" | "$second" | "$last") ;; *) echo "$stage" ;; esac; done | tail -n 1)
echo failed-once > "$path/behave-$(stage_presets "$repeated" | cut -d' ' -f1)"
run_all "$path"
[ $status = 1 ] || fail "all.sh exits $status, not 1"
n=$(stage_presets "$second" | wc -w)
expect_line "$first: FAILED before its tests ran (counted as 1 failed)"
expect_line "$second: ran: $n passed, $n failed"
for preset in $(stage_presets "$second"); do expect_line "  failed: t/two ($preset)"; done
expect_line "== $first FAILED: the last 100 lines of build-logs/$first.log"
expect_line "the build of $(stage_presets "$first" | cut -d' ' -f1) fails"
expect_line "$last: FAILED before its tests ran (counted as 1 failed)"
expect_line "  passed when run again: t/two"
n=$(stage_presets "$repeated" | wc -w)
# A line names its skips only when there are some.
if [ $n = 1 ]; then
    expect_line "$repeated: ran: 2 passed, 0 failed"
else
    expect_line "$repeated: ran: $((n + 1)) passed, 0 failed, $((n - 1)) skipped"
fi
for stage in $(fit_names $stage_names); do
    case $stage in "$first" | "$second" | "$last" | "$repeated") continue ;; esac
    n=$(stage_presets "$stage" | wc -w)
    expect_line "$stage: ran: $n passed, 0 failed, $n skipped"
done
rm -f "$path"/behave-*

# Each check that needs tools: without them it skips (77), saying what is
# missing and the apt-get line; with tools required it fails.  In a run, such
# a skip is named on its stage's line and in the sum, apart from other skips.
for check in $(printf '%s\n' "$tool_checks" | awk 'NF { print $1 }'); do
    scenario="check $check"
    # shellcheck disable=SC2046
    tools=$(tool_names $(check_tools "$check"))
    cpath=$(make_path "check-${check//\//-}" $(printf '%s\n' $every_tool | grep -vxF "$(printf '%s\n' $tools)"))
    # shellcheck disable=SC2046
    packages=$(PATH=$cpath missing_tool_packages $(check_tools "$check"))
    said=$(PATH=$cpath bash -c '. "$1/tests/tools.sh"; need_tools "$2"' - "$source" "$check" 2>&1)
    [ $? = 77 ] || fail "need_tools does not skip without its tools: $said"
    [ "${said#SKIP $check: }" != "$said" ] && [ "${said%missing: apt-get install $packages}" != "$said" ] ||
        fail "need_tools does not name the check and the apt-get line ($packages): $said"
    PATH=$cpath TAVORIN_TOOLS_REQUIRED=1 bash -c '. "$1/tests/tools.sh"; need_tools "$2"' - "$source" "$check" > /dev/null 2>&1
    [ $? = 1 ] || fail "need_tools does not fail without its tools, with tools required"
done
scenario=no-such-check
said=$(bash -c '. "$1/tests/tools.sh"; need_tools no/such-check' - "$source" 2>&1)
[ $? = 1 ] || fail "need_tools passes a check that has no row: $said"
scenario=check-skipped-in-a-run
reason=$(PATH=$cpath bash -c '. "$1/tests/tools.sh"; need_tools "$2"' - "$source" "$check" 2>&1)
echo "skip-check $check ${reason#SKIP $check: }" > "$path/behave-$(stage_presets "$last" | cut -d' ' -f1)"
run_all "$path"
[ $status = 0 ] || fail "all.sh exits $status where only skips happened"
expect_line "$last: ran: $(stage_presets "$last" | wc -w) passed, 0 failed, $(stage_presets "$last" | wc -w) skipped; skipped for want of tools: $check (apt-get install $packages)"
expect_last "all: $every_unit passed, 0 failed, $every_unit skipped$unfit_note; 1 check of 1 stage skipped for want of tools: $check"
rm -f "$path"/behave-*

# The tools of a stage missing (the last stage with a tool that no other
# stage needs): it is skipped, its line says what brings them; with tools
# required it fails; as root tests/deps.sh asks apt-get (a stand-in that
# installs nothing) and the stage is skipped all the same.
scenario=stage-tools-missing
for stage in $stage_names; do
    [ -n "$(stage_unfit "$stage")" ] && continue
    # shellcheck disable=SC2046
    own=$(for other in $stage_names; do [ "$other" = "$stage" ] || tool_names $(stage_tools "$other"); done | tr ' ' '\n' | sort -u)
    # shellcheck disable=SC2046
    mine=$(tool_names $(stage_tools "$stage") | tr ' ' '\n' | grep -vxF "$own")
    [ -n "$mine" ] && lacking_stage=$stage lacking_tools=$mine
done
mpath=$(make_path stage-tools-missing $(printf '%s\n' $every_tool | grep -vxF "$lacking_tools"))
# shellcheck disable=SC2046
line=$(PATH=$mpath TAVORIN_ZIG=$mpath/zig bash -c '. "$1/tests/stages.sh"; install_line $(missing_tool_packages $(stage_tools "$2"))' - "$source" "$lacking_stage")
run_all "$mpath"
[ $status = 0 ] || fail "all.sh exits $status where a stage was skipped"
expect_line "$lacking_stage: skipped, its tools are missing: $line"
n=$(( every_unit - $(stage_presets "$lacking_stage" | wc -w) ))
expect_last "all: $n passed, 0 failed, $n skipped; $((stages - fit_stages + 1)) of $stages stages skipped"
grep -q "^$(stage_presets "$lacking_stage" | cut -d' ' -f1) " "$mpath/workflows" && fail "the skipped stage ran"
run_all "$mpath" --dry-run
expect_line "$lacking_stage: skipped, its tools are missing: $line"
expect_line "$first: would run $(stage_presets "$first" | sed 's/ /, /g')"
expect_last "This was a dry run: nothing was built and no test ran."
printf '%s\n' "$out" | grep -q '^all:' && fail "a dry run prints a sum"
scenario=stage-tools-required
out=$(PATH=$mpath TAVORIN_ZIG=$mpath/zig TAVORIN_TOOLS_REQUIRED=1 JOBS=4 bash "$work/src/tests/all.sh" "$lacking_stage" 2>&1)
status=$?
[ $status = 1 ] || fail "with tools required all.sh exits $status"
expect_line "$lacking_stage: FAILED: its tools are missing (tools required): $line"
scenario=root
rpath=$(ROOT=1 make_path root $(printf '%s\n' $every_tool | grep -vxF "$lacking_tools") apt-get npm)
run_all "$rpath" "$lacking_stage"
[ $status = 0 ] || fail "as root without tools required all.sh exits $status"
expect_line "$lacking_stage: skipped, its tools are missing: $line"
grep -q "^apt-get install .*" "$rpath/calls" || grep -q "^npm install " "$rpath/calls" ||
    fail "as root tests/deps.sh did not install: $(cat "$rpath/calls" 2>/dev/null)"
run_all "$rpath" --dry-run "$lacking_stage"
expect_line "$lacking_stage: would run $(stage_presets "$lacking_stage" | sed 's/ /, /g'), once tests/deps.sh has installed $(PATH=$rpath TAVORIN_ZIG=$rpath/zig bash -c '. "$1/tests/stages.sh"; package_list $(missing_tool_packages $(stage_tools "$2"))' - "$source" "$lacking_stage")"

[ $failed = 0 ] && echo "ok stage selection and summary of tests/all.sh"
exit $failed
