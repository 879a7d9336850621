#!/usr/bin/env bash
# Builds tavorin in every way the stages name and runs every test:
#   bash tests/all.sh [--dry-run] [STAGE...]
# tests/stages.sh lists the stages, in the order of the summary, each with its
# workflow presets (CMakePresets.json, which says how each build is made and
# what its tests need) and the tools it cannot run without.  Each workflow
# preset runs as `cmake --workflow --preset NAME`, several side by side, its
# output in build-logs/; a stage's log is build-logs/STAGE.log.  Named
# stages run alone.
#
# As root, tests/deps.sh first installs what is missing.  A stage whose tools
# are missing is skipped, and its line names the command that brings them; a
# check whose tools are missing skips (tests/tools.sh).  With
# TAVORIN_TOOLS_REQUIRED=1 (as CI sets it) both fail instead, whoever runs.
#
# The summary has one line a stage, then every test that skipped, with its
# reason (from the JUnit file each test preset writes to build-junit/), and
# ends with the sum, the plain line
#   all: N passed, N failed, N skipped
# for a whole run where no stage and no check was skipped for want of tools;
# otherwise the line goes on to say which were.  A failing stage does not stop
# the others; its log's end is printed before the summary; the exit status is
# 1 when anything failed (skips alone fail nothing), 2 for a wrong argument.
# --dry-run only says which stages would run.
#
# JOBS (the number of processors by default) is how many jobs the run keeps
# busy: about JOBS/2 workflows at once, each given CTEST_PARALLEL_LEVEL and
# CMAKE_BUILD_PARALLEL_LEVEL of JOBS divided among them (at least 2).
# FUZZ_SECONDS (90 by default) bounds the fuzzing of the fuzz stage, shared
# by its workflows.
set -u
cd "$(dirname "$0")/.." || exit 2
. tests/stages.sh

usage() {
    echo "usage: bash tests/all.sh [--dry-run] [STAGE...]  (stages: $stage_names)" >&2
    exit 2
}
dry_run=0
[ "${1:-}" = --dry-run ] && { dry_run=1; shift; }
for name in "$@"; do
    case " $stage_names " in *" $name "*) ;; *) echo "tests/all.sh: no stage '$name'" >&2; usage ;; esac
done
# The stages named (or all), in the table's order.
selected=
for stage in $stage_names; do
    case " ${*:-$stage_names} " in *" $stage "*) selected="$selected $stage" ;; esac
done
selected=${selected# }

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in '' | *[!0-9]* | 0) echo "tests/all.sh: JOBS=$jobs is not a number of jobs" >&2; usage ;; esac
required=${TAVORIN_TOOLS_REQUIRED:-}

# shellcheck disable=SC2086
if [ $dry_run = 1 ]; then
    bash tests/deps.sh --dry-run $selected
else
    bash tests/deps.sh $selected || echo "tests/deps.sh failed: the stages whose tools are missing do not run"
fi

# What each stage will do: not run (its line is said now), or its workflows.
declare -A said
units=
# shellcheck disable=SC2046,SC2086
for stage in $selected; do
    unfit=$(stage_unfit "$stage")
    missing=$(missing_tool_packages $(stage_tools "$stage"))
    if [ -n "$unfit" ]; then
        said[$stage]="$stage: skipped: $unfit"
    elif [ -n "$missing" ] && [ $dry_run = 1 ] && [ "$(id -u)" = 0 ]; then
        said[$stage]="$stage: would run $(stage_presets "$stage" | sed 's/ /, /g'), once tests/deps.sh has installed $(package_list $missing)"
    elif [ -n "$missing" ] && [ -n "$required" ]; then
        said[$stage]="$stage: FAILED: its tools are missing (tools required): $(install_line $missing)"
    elif [ -n "$missing" ]; then
        said[$stage]="$stage: skipped, its tools are missing: $(install_line $missing)"
    elif [ $dry_run = 1 ]; then
        said[$stage]="$stage: would run $(stage_presets "$stage" | sed 's/ /, /g')"
    else
        for preset in $(stage_presets "$stage"); do units="$units $stage:$preset"; done
    fi
done

if [ $dry_run = 1 ]; then
    for stage in $selected; do echo "${said[$stage]}"; done
    checks=$(missing_checks)
    if [ -n "$checks" ]; then
        # shellcheck disable=SC2046
        echo "checks whose tools are missing (they skip; with TAVORIN_TOOLS_REQUIRED=1 they fail): ${checks// /, }: $(install_line $(missing_packages))"
    fi
    echo "This was a dry run: nothing was built and no test ran."
    exit 0
fi

# How many workflows at once, and the jobs of each.
set -- $units
at_once=$(( (jobs + 1) / 2 ))
[ $at_once -le $# ] || at_once=$#
[ $at_once -ge 1 ] || at_once=1
level=$(( jobs / at_once ))
[ $level -ge 2 ] || level=2
fuzz_workflows=$(stage_presets fuzz | wc -w)
fuzz_seconds=$(( ${FUZZ_SECONDS:-90} / (fuzz_workflows > 0 ? fuzz_workflows : 1) ))

logs=$PWD/build-logs
mkdir -p "$logs"
run_unit() {  # run_unit STAGE PRESET: the workflow, its log, its status
    local stage=$1 preset=$2 start=$SECONDS status=0
    rm -f "$logs/$preset.status"
    touch "$logs/$preset.stamp"
    (
        export CTEST_PARALLEL_LEVEL=$level CMAKE_BUILD_PARALLEL_LEVEL=$level
        [ "$stage" != fuzz ] || export FUZZ_SECONDS=$fuzz_seconds
        exec cmake --workflow --preset "$preset"
    ) > "$logs/$preset.log" 2>&1 < /dev/null || status=$?
    echo $status > "$logs/$preset.status"
    if [ $status = 0 ]; then
        echo "== $preset ($stage): done in $((SECONDS - start)) s"
    else
        echo "== $preset ($stage): FAILED (status $status) in $((SECONDS - start)) s"
    fi
}

echo "== $# workflows, $at_once at once, each with CTEST_PARALLEL_LEVEL and CMAKE_BUILD_PARALLEL_LEVEL $level; logs in build-logs/"
running=0
for unit in "$@"; do
    while [ $running -ge $at_once ]; do
        wait -n
        running=$((running - 1))
    done
    echo "== ${unit#*:} (${unit%%:*}): started"
    run_unit "${unit%%:*}" "${unit#*:}" &
    running=$((running + 1))
done
wait

# junit_results FILE: one line a test of a CTest JUnit file:
# "passed|NAME|", "failed|NAME|", "skipped|NAME|REASON", and "note|NAME|TEXT"
# for each line "NOTE: TEXT" a passing test printed (the coverage report's
# figures), which goes onto its stage's line.  A skipped test's
# reason is the line it printed that starts with "SKIP WHAT: ", else its last
# line of output, else CTest's word.  A test that did not run for another
# reason than a skip (a fixture that failed) counts as failed.
junit_results() {
    awk '
        function attr(s, a,   m) {
            if (match(s, " " a "=\"[^\"]*\"")) { m = substr(s, RSTART + length(a) + 3, RLENGTH - length(a) - 4); return m }
            return ""
        }
        function text(s) {
            gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
            gsub(/&#10;/, " ", s); gsub(/&#13;/, "", s); gsub(/&amp;/, "\\&", s); gsub(/\r/, "", s)
            return s
        }
        /<testcase / { name = text(attr($0, "name")); status = attr($0, "status"); message = ""; said = ""; last = ""; note = ""; out = 0 }
        /<skipped message=/ { message = text(attr($0, "message")) }
        /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
        out {
            line = $0
            if (sub(/<\/system-out>.*/, "", line)) out = 0
            line = text(line)
            if (said == "" && line ~ /^SKIP [^ ]*: /) { said = line; sub(/^SKIP [^ ]*: /, "", said) }
            if (line ~ /^NOTE: /) note = note (note == "" ? "" : "; ") substr(line, 7)
            if (line ~ /[^ \t]/) last = line
        }
        /<\/testcase>/ {
            if (status == "run" && note != "") print "note|" name "|" note
            if (status == "run") print "passed|" name "|"
            else if (status == "notrun" && (message ~ /^SKIP_RETURN_CODE/ || message == "Disabled")) {
                reason = said != "" ? said : last != "" ? last : message
                print "skipped|" name "|" reason
            } else print "failed|" name "|"
        }' "$1"
}

# Each stage in the table's order: its counts from the JUnit files of the
# test presets its workflows ran, its skips and failures by name.
passed=0 failed=0 skipped=0 stages_skipped=0 checks_skipped=0 check_stages=0 check_names=
closing=() failing=()
for stage in $selected; do
    if [ -n "${said[$stage]:-}" ]; then
        closing+=("${said[$stage]}")
        case ${said[$stage]} in
            *": FAILED"*) failed=$((failed + 1)) ;;
            *) stages_skipped=$((stages_skipped + 1)) ;;
        esac
        continue
    fi
    p=0 f=0 s=0 status=0 results=0 lacking='' packages='' npm_lines='' notes='' details=()
    : > "$logs/$stage.log.new"
    for preset in $(stage_presets "$stage"); do
        cat "$logs/$preset.log" >> "$logs/$stage.log.new" 2>/dev/null
        [ "$(cat "$logs/$preset.status" 2>/dev/null)" = 0 ] || status=1
        for test_preset in $(sed -n 's/^Executing workflow step [0-9]* of [0-9]*: test preset "\(.*\)"$/\1/p' "$logs/$preset.log"); do
            junit=build-junit/$test_preset.xml
            [ "$junit" -nt "$logs/$preset.stamp" ] || continue
            results=1
            while IFS='|' read -r result name reason; do
                case $result in
                    note) notes="$notes; $reason" ;;
                    passed) p=$((p + 1)) ;;
                    failed) f=$((f + 1)); details+=("  failed: $name ($test_preset)") ;;
                    skipped)
                        s=$((s + 1))
                        details+=("  skipped: $name ($test_preset): $reason")
                        case $reason in
                            *" missing: apt-get install "* | *" missing: npm install "*)
                                case " $lacking " in *" $name "*) ;; *) lacking="$lacking $name" ;; esac
                                install=${reason##* missing: }
                                apt=
                                case $install in "apt-get install "*) apt=${install#apt-get install }; apt=${apt%% && *} ;; esac
                                for package in $apt; do
                                    case " $packages " in *" $package "*) ;; *) packages="$packages $package" ;; esac
                                done
                                case $install in
                                    *"npm install "*)
                                        npm_line="npm install ${install#*npm install }"
                                        case "|$npm_lines|" in *"|$npm_line|"*) ;; *) npm_lines="$npm_lines|$npm_line" ;; esac
                                        ;;
                                esac
                                ;;
                        esac
                        ;;
                esac
            done < <(junit_results "$junit")
        done
        rm -f "$logs/$preset.log" "$logs/$preset.stamp" "$logs/$preset.status"
    done
    # A test that failed and passed when run again (a test preset that
    # repeats until a pass) counts as passed, and is named.
    for name in $(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) \.*\*\*\*Failed.*$/\1/p' "$logs/$stage.log.new" | sort -u); do
        case " ${details[*]} " in *"  failed: $name ("*) ;; *) details+=("  passed when run again: $name") ;; esac
    done
    mv "$logs/$stage.log.new" "$logs/$stage.log"
    if [ $results = 0 ]; then
        line="$stage: FAILED before its tests ran (counted as 1 failed)"
        f=1
    else
        line="$stage: ran: $p passed, $f failed"
        [ $s = 0 ] || line="$line, $s skipped"
        if [ $status != 0 ] && [ $f = 0 ]; then
            line="$line; FAILED: a workflow step failed (counted as 1 failed)"
            f=1
        elif [ $((p + f + s)) = 0 ]; then
            line="$line; FAILED: no test ran (counted as 1 failed)"
            f=1
        fi
    fi
    if [ -n "$lacking" ]; then
        lacking=${lacking# }
        installs=
        [ -z "$packages" ] || installs="apt-get install$packages"
        npm_lines=${npm_lines#|}
        [ -z "$npm_lines" ] || installs="${installs:+$installs && }${npm_lines//|/ && }"
        line="$line; skipped for want of tools: ${lacking// /, } ($installs)"
        checks_skipped=$((checks_skipped + $(echo "$lacking" | wc -w)))
        check_stages=$((check_stages + 1))
        for name in $lacking; do
            case " $check_names " in *" $name "*) ;; *) check_names="$check_names $name" ;; esac
        done
    fi
    line="$line$notes"
    [ $f = 0 ] || failing+=("$stage")
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
    closing+=("$line" "${details[@]}")
done

for stage in "${failing[@]}"; do
    echo
    echo "== $stage FAILED: the last 100 lines of build-logs/$stage.log"
    tail -n 100 "$logs/$stage.log"
done

echo
echo "== summary"
printf '%s\n' "${closing[@]}"
sum="all: $passed passed, $failed failed, $skipped skipped"
# shellcheck disable=SC2086
set -- $selected
[ $stages_skipped = 0 ] || sum="$sum; $stages_skipped of $# stages skipped"
if [ $checks_skipped != 0 ]; then
    [ $checks_skipped = 1 ] && of="1 check" || of="$checks_skipped checks"
    [ $check_stages = 1 ] && of="$of of 1 stage" || of="$of of $check_stages stages"
    check_names=${check_names# }
    sum="$sum; $of skipped for want of tools: ${check_names// /, }"
fi
[ "$selected" = "$stage_names" ] || sum="$sum; only the stages named: ${selected// /, }"
echo "$sum"
[ $failed = 0 ]
