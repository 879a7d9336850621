#!/usr/bin/env bash
# Builds tavorin and runs every test, stage by stage (tests/stages.sh lists
# the stages and what each needs), and closes with one line a stage and the
# sum of their results:
#   bash tests/all.sh [--dry-run]
# Each stage runs the steps of its workflow presets (CMakePresets.json),
# which say how each build is made and what its tests need; what they cannot
# say is here and in tests/stages.sh: the tools a stage needs, when it is
# skipped, and the summary.
# As root, tests/deps.sh first installs what is missing and every stage runs:
# a stage whose tools are still missing fails, and so does a check whose
# tools are (TAVORIN_TOOLS_REQUIRED=1).  As anyone else, a stage whose tools
# are missing is skipped, and its line names the command that brings them
# (apt-get, and npm for zig); where only the tools of some of its checks are
# missing (the peers, the manual page's lint, the packages), the stage runs
# and those checks skip, and its line names them.  The sum is the plain line
#   all: N passed, N failed, N skipped
# only when no stage and no check was skipped for want of tools; otherwise
# it says how many were, e.g. "...; 5 of 11 stages skipped; 2 checks of 1
# stage skipped for want of tools: package/deb, package/rpm".  A failing stage
# does not stop the later ones; the exit status is 1 when anything failed
# (skips alone fail nothing).  --dry-run only says which stages would run,
# and that nothing ran.
# FUZZ_SECONDS bounds the fuzz stage (90 by default), which its two builds
# share; JOBS sets the parallel jobs of builds and CTest (the number of
# processors by default, where the presets give 8).
set -u
cd "$(dirname "$0")/.."
. tests/stages.sh
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
dry_run=0
case $# in
    0) ;;
    1) [ "$1" = --dry-run ] && dry_run=1 ;;
esac
if [ $# -gt 1 ] || { [ $# = 1 ] && [ $dry_run = 0 ]; }; then
    echo "usage: bash tests/all.sh [--dry-run]" >&2
    exit 2
fi
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# run_ctest BUILD_DIR [CTEST OPTION...]: runs a build's tests and keeps their
# counts (from CTest's JUnit file: a test run again counts once, by its last
# result; a skipped test, exit status 77, counts apart).  The reasons the
# skipped tests printed are kept: those that name an apt-get line skipped
# for want of tools.
run_ctest() {
    local dir=$1 status=0 suite tests failures skipped disabled
    shift
    rm -f "$results/$stage.xml"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --output-junit "$results/$stage.xml" "$@" || status=$?
    grep -h '^SKIP ' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | tee -a "$results/$stage.skips"
    if [ $status = 0 ]; then
        grep -h '^FAIL ' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | sed 's/^/passed when run again, after: /'
    fi
    suite=$(tr '\n\t' '  ' < "$results/$stage.xml" 2>/dev/null | grep -o '<testsuite [^>]*>' | head -n 1)
    attribute() { echo "$suite" | sed -n "s/.* $1=\"\([0-9]*\)\".*/\1/p"; }
    tests=$(attribute tests) failures=$(attribute failures)
    skipped=$(attribute skipped) disabled=$(attribute disabled)
    if [ -n "$tests" ] && [ -n "$failures" ]; then
        skipped=$(( ${skipped:-0} + ${disabled:-0} ))
        local p=0 f=0 s=0
        # A stage that runs several builds' tests sums them.
        [ -f "$results/$stage.counts" ] && read -r p f s < "$results/$stage.counts"
        echo "$((p + tests - failures - skipped)) $((f + failures)) $((s + skipped))" > "$results/$stage.counts"
    fi
    return $status
}

# one_test COMMAND...: a check that counts as one test, added to the
# stage's counts (a stage may make several).
one_test() {
    local p=0 f=0 s=0 status=0
    [ ! -f "$results/$stage.counts" ] || read -r p f s < "$results/$stage.counts"
    if "$@"; then p=$((p + 1)); else f=$((f + 1)) status=1; fi
    echo "$p $f $s" > "$results/$stage.counts"
    return $status
}

# run_workflows PRESET...: the steps of each workflow preset named
# (CMakePresets.json says what each build is and which tests it runs), one
# by one with this run's jobs: the configuration, quiet; the build; each
# test preset, counted by run_ctest.  A preset whose build fails ends there;
# the next one still runs.
run_workflows() {
    local preset steps type name dir rest status=0
    for preset in "$@"; do
        steps=$(cmake -P cmake/workflow_steps.cmake "$preset" 2>&1) || { echo "$steps"; status=1; continue; }
        dir=
        while read -r type name rest <&3; do
            case $type in
                configure) dir=$rest; cmake --preset "$name" > /dev/null || { status=1; break; } ;;
                build) cmake --build --preset "$name" -j "$jobs" || { status=1; break; } ;;
                test) run_ctest "$dir" --preset "$name" || status=1 ;;
            esac
        done 3<<< "$steps"
    done
    return $status
}

# A stage runs its workflow presets (tests/stages.sh's stage_presets), but
# for those with a function of their own here: the reproducibility check is
# a script, two clones of the commit.
run_stage() {
    if declare -F "stage_$1" > /dev/null; then "stage_$1"; else run_workflows $(stage_presets "$1"); fi
}
stage_reproducible() { one_test bash tests/reproducible.sh; }
# The coverage stage's line ends with the figures of src/ that its report
# wrote (tests/coverage.sh): a stage's note, $results/STAGE.note.
stage_coverage() {
    local status=0
    run_workflows coverage || status=1
    cp build-coverage/coverage/summary.txt "$results/$stage.note" 2>/dev/null
    return $status
}
# The stage's time is shared by its fuzz builds.
stage_fuzz() {
    local presets
    presets=$(stage_presets fuzz)
    set -- $presets
    export FUZZ_SECONDS=$(( ${FUZZ_SECONDS:-90} / $# ))
    run_workflows "$@"
}

load_test_hooks

if [ $dry_run = 1 ]; then
    bash tests/deps.sh --dry-run
else
    bash tests/deps.sh || echo "tests/deps.sh failed: the stages whose tools are missing fail"
fi

# As root nothing may skip for want of a tool: a package check whose tools
# are missing fails instead of skipping (tests/packages.sh).
if is_root; then export TAVORIN_TOOLS_REQUIRED=1; else unset TAVORIN_TOOLS_REQUIRED; fi

passed=0 failed=0 skipped=0
stages=0 stages_skipped=0 checks_skipped=0 check_stages=0 check_names=
closing=()
# Package lists are split into their names.
# shellcheck disable=SC2086,SC2046
for stage in $stage_names; do
    stages=$((stages + 1))
    title=$(stage_title "$stage")
    unfit=$(stage_unfit "$stage")
    if [ -n "$unfit" ]; then
        closing+=("$title: skipped: $unfit")
        stages_skipped=$((stages_skipped + 1))
        continue
    fi
    missing=$(missing_stage_packages "$stage")
    if [ -n "$missing" ]; then
        if ! is_root; then
            closing+=("$title: skipped, its tools are missing: $(install_line $missing)")
            stages_skipped=$((stages_skipped + 1))
            continue
        elif [ $dry_run = 0 ]; then
            closing+=("$title: FAILED: its tools are missing after tests/deps.sh: $(install_line $missing)")
            failed=$((failed + 1))
            continue
        fi
    fi
    # Without the tools of some of its checks a stage runs, and those checks
    # skip (as anyone but root: the stage's line names those that did) or
    # fail (as root).
    checks=$(missing_check_packages "$stage")
    unready=$(missing_checks "$stage")
    checks_note=
    if [ -n "$checks" ] && is_root; then
        checks_note="; the tools of its checks ${unready// /, } are missing after tests/deps.sh: $(install_line $checks)"
    fi
    if [ $dry_run = 1 ]; then
        if [ -n "$missing$checks" ] && is_root; then
            closing+=("$title: would run, once tests/deps.sh has installed $(package_list $(missing_packages "$stage"))")
        elif [ -n "$checks" ]; then
            closing+=("$title: would run, but not its checks ${unready// /, }, whose tools are missing: $(install_line $checks)")
        else
            closing+=("$title: would run")
        fi
        continue
    fi

    echo "== $title"
    rm -f "$results/$stage.counts" "$results/$stage.skips" "$results/$stage.note"
    # A subshell: a stage's exports and traps stay its own.
    ( run_stage "$stage" )
    status=$?
    # The checks that skipped for want of tools, each with its apt-get line,
    # in the order tests/stages.sh lists them (CTest's parallel runs print
    # them in any order).
    lacking=$(sed -n 's/^SKIP \([^:]*\): .* missing: apt-get install \(.*\)$/\1|\2/p' "$results/$stage.skips" 2>/dev/null |
        awk -v order="$(stage_checks "$stage")" 'BEGIN { n = split(order, o, " "); for (i = 1; i <= n; i++) at[o[i]] = i }
            { split($0, f, "|"); printf "%04d %s\n", (f[1] in at ? at[f[1]] : 9999), $0 }' | LC_ALL=C sort -u | cut -d' ' -f2-)
    if [ -n "$lacking" ]; then
        names=$(printf '%s\n' "$lacking" | cut -d'|' -f1 | paste -sd ' ' -)
        packages=$(printf '%s\n' "$lacking" | cut -d'|' -f2 | tr ' ' '\n' | awk 'NF && !seen[$0]++' | paste -sd ' ' -)
        checks_note="; skipped for want of tools: ${names// /, } (apt-get install $packages)"
        checks_skipped=$((checks_skipped + $(printf '%s\n' "$lacking" | wc -l)))
        check_stages=$((check_stages + 1))
        for name in $names; do
            case " $check_names " in *" $name "*) ;; *) check_names="$check_names $name" ;; esac
        done
    fi
    if [ -f "$results/$stage.counts" ]; then
        read -r p f s < "$results/$stage.counts"
        line="ran: $p passed, $f failed"
        [ "$s" = 0 ] || line="$line, $s skipped"
        if [ $status != 0 ] && [ "$f" = 0 ]; then
            f=1
            line="$line; FAILED with status $status (counted as 1 failed)"
        elif [ "$((p + f + s))" = 0 ]; then
            f=1
            line="$line; FAILED: no test ran (counted as 1 failed)"
        fi
        passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
        [ ! -s "$results/$stage.note" ] || line="$line; $(cat "$results/$stage.note")"
        closing+=("$title: $line$checks_note")
    else
        failed=$((failed + 1))
        closing+=("$title: FAILED before its tests ran, status $status (counted as 1 failed)$checks_note")
    fi
done

echo
echo "== summary"
printf '%s\n' "${closing[@]}"
if [ $dry_run = 1 ]; then
    echo "This was a dry run: nothing was built and no test ran."
    exit 0
fi
# The plain line only for a whole run: what did not run is named after it.
sum="all: $passed passed, $failed failed, $skipped skipped"
[ $stages_skipped = 0 ] || sum="$sum; $stages_skipped of $stages stages skipped"
if [ $checks_skipped != 0 ]; then
    [ $checks_skipped = 1 ] && of="1 check" || of="$checks_skipped checks"
    [ $check_stages = 1 ] && of="$of of 1 stage" || of="$of of $check_stages stages"
    check_names=${check_names# }
    sum="$sum; $of skipped for want of tools: ${check_names// /, }"
fi
echo "$sum"
[ $failed = 0 ]
