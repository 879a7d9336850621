#!/usr/bin/env bash
# tavorin-sort.cmd, the wrapper for Windows (wrapper/tavorin-sort.cmd), under
# wine's cmd: names with cmd's own characters (& ^ % ! ( ) , ; = spaces, a
# leading -), failures (tavorin's status and message after the input's name,
# no output, an old one removed, nothing left), an output that is a folder
# or in none, wrong command lines, twenty runs at once in one folder (into
# twenty outputs and into one), the checker (TAVORIN_CHECK), and the Windows
# recipes of doc/firmware-builds.md as written there, with each IDE's
# variables replaced by what it gives.
#   windows_sort.sh SOURCE_DIR WINE TAVORIN_EXE CHECK_EXE COPY_EXE
# CHECK_EXE: the build's tavorin-check.exe; COPY_EXE: a stand-in for fromelf
# and objcopy (tests/firmware/windows_copy_stand_in.cpp).
set -u
export LC_ALL=C.UTF-8
source=$1 wine=$2 tavorin=$3 check=$4 copy=$5
input=$source/tests/cases/worked-example/input.s19
expected=$source/tests/cases/worked-example/expected.s19
bad=$source/tests/cases/lower-case-s/input.s19
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $case: $*"; failed=1; }
windows() { printf 'Z:%s' "$1" | tr / '\\'; }   # the Windows name of a path
esc() { printf '%s' "$1" | sed 's/[\\&|]/\\&/g'; }   # a text as sed's replacement

tools=$work/tools
mkdir "$tools"
cp "$tavorin" "$tools/tavorin.exe"
cp "$source/wrapper/tavorin-sort.cmd" "$tools/"
cp "$check" "$tools/tavorin-check.exe"
cp "$copy" "$tools/fromelf.exe"
cp "$copy" "$tools/arm-none-eabi-objcopy.exe"
grep -q $'\r$' "$tools/tavorin-sort.cmd" || { echo "FAIL: tavorin-sort.cmd has no CR LF line ends"; exit 1; }

# runbat FILE: runs the batch file in the current folder, its output in
# said, the status in $status; once more when wine did not start.
runbat() {
    (ulimit -f 65536 && exec timeout 120 "$wine" cmd /c "$1") > said 2>&1 < /dev/null
    status=$?
    if [ "$status" = 1 ] && ! [ -s said ]; then
        timeout 120 "$wine" cmd /c "$1" > said 2>&1 < /dev/null
        status=$?
    fi
}
# sort_ IN OUT: tavorin-sort.cmd "IN" "OUT" from a batch file (a % doubled).
sort_() {
    local line
    line=$(printf '@"%s" "%s" "%s"' "$(windows "$tools/tavorin-sort.cmd")" "$1" "$2" | sed 's/%/%%/g')
    printf '%s%s\r\n' "${env_line:-}" "$line" > run.bat
    runbat run.bat
}
fresh() { case=$1; rm -rf "$work/t"; mkdir -p "$work/t/in" "$work/t/out"; cd "$work/t" || exit 1; }
leftovers() { find "$work/t" \( -name '.tavorin-sort.*' -o -name '~new.s19' \) -print; }
clean() { [ -z "$(leftovers)" ] || fail "left behind: $(leftovers | tr '\n' ' ')"; }

# (Not a %: wine's cmd, unlike Windows', expands a % in an argument's value
# again, so such a name does not reach the wrapper whole.)
env_line=
for name in 'a&b.s19' 'caret^.s19' 'bang!.s19' 'semi;comma,eq=.s19' 'paren (1).s19' \
            'with spaces.s19' '-leading.s19' "it's.s19" '~new.s19'; do
    fresh "name [$name]"
    cp "$input" "in/$name"
    sort_ "in\\$name" "out\\$name"
    [ "$status" = 0 ] || fail "status $status: $(tr -d '\r' < said)"
    cmp -s "out/$name" "$expected" || fail "the output is not the conversion"
    cmp -s "in/$name" "$input" || fail "the input changed"
    [ "$name" = '~new.s19' ] || clean
done

fresh rejected
cp "$bad" 'in/bad & worse.s19'
cp "$expected" 'out/bad & worse.s19'
sort_ 'in\bad & worse.s19' 'out\bad & worse.s19'
[ "$status" = 2 ] || fail "status $status, not 2"
grep -q '^tavorin-sort: "in\\bad & worse.s19": ERROR: Invalid S-Record Format\.' said || fail "said: $(tr -d '\r' < said)"
[ -e 'out/bad & worse.s19' ] && fail "the old output was left"
clean
fresh in-place
cp "$input" in/f.s19
sort_ 'in\f.s19' 'in\f.s19'
[ "$status" = 0 ] && cmp -s in/f.s19 "$expected" || fail "status $status; not converted in place"
cp "$bad" in/f.s19
sort_ 'in\f.s19' 'IN\F.S19'
[ "$status" = 2 ] && cmp -s in/f.s19 "$bad" || fail "rejected in place: status $status, or the input removed"
clean
fresh missing-input
sort_ 'in\none.s19' 'out\none.s19'
[ "$status" = 1 ] || fail "status $status, not 1"
grep -q '^tavorin-sort: "in\\none.s19": Cannot open input file: .*none\.s19' said || fail "said: $(tr -d '\r' < said)"
clean
fresh output-is-a-folder
cp "$input" in/a.s19
mkdir out/a.s19
sort_ 'in\a.s19' 'out\a.s19'
[ "$status" = 1 ] && [ -d out/a.s19 ] && grep -q 'is a folder' said || fail "status $status: $(tr -d '\r' < said)"
sort_ 'in\a.s19' 'out\'
[ "$status" = 2 ] || fail "an output ending in \\: status $status"
sort_ 'in\a.s19' 'nowhere\a.s19'
[ "$status" = 1 ] && [ ! -e nowhere ] && grep -q 'cannot make a scratch folder' said || fail "no folder: status $status: $(tr -d '\r' < said)"
clean
fresh command-line
for args in '' '"a"' '"a" "b" "c"' '"" "b"'; do
    printf '@"%s" %s\r\n' "$(windows "$tools/tavorin-sort.cmd")" "$args" > run.bat
    runbat run.bat
    [ "$status" = 2 ] && grep -q '^usage: tavorin-sort IN OUT' said || fail "[$args]: status $status: $(tr -d '\r' < said)"
done

# The checker first: its warnings pass, its errors stop the run (tavorin is
# not reached: TAVORIN names none).
fresh check
env_line=$(printf '@set "TAVORIN_CHECK=%s"\r\n' "$(windows "$tools/tavorin-check.exe")")
tr -d '\r' < "$input" | sed 2p > in/-w.s19
sort_ 'in\-w.s19' 'out\w.s19'
[ "$status" = 0 ] && [ -s out/w.s19 ] || fail "a warning: status $status: $(tr -d '\r' < said)"
grep -q '^in\\-w.s19:3: warning:' said || fail "the warning is not shown: $(tr -d '\r' < said)"
printf 'S00600004844521B\nnot a record\nS9030000FC\n' > -e.s19
cp "$expected" out/e.s19
env_line="$env_line$(printf '@set "TAVORIN=Z:\\nonexistent.exe"\r\n')"
sort_ '-e.s19' 'out\e.s19'
[ "$status" = 1 ] || fail "an error: status $status, not 1"
grep -q '^\.\\-e.s19:2: error:' said || fail "the error is not shown: $(tr -d '\r' < said)"
[ -e out/e.s19 ] && fail "the old output was left after the checker's error"
clean
env_line=

# Twenty at once in one folder: into twenty outputs, and into one.
fresh at-once
cp "$input" in/a.s19
for n in $(seq 1 20); do
    printf '@"%s" "in\\a.s19" "out\\%s.s19"\r\n' "$(windows "$tools/tavorin-sort.cmd")" "$n" > "run$n.bat"
    printf '@"%s" "in\\a.s19" "out\\one.s19"\r\n' "$(windows "$tools/tavorin-sort.cmd")" > "one$n.bat"
done
for n in $(seq 1 20); do timeout 120 "$wine" cmd /c "run$n.bat" > "said$n" 2>&1 < /dev/null & done
wait
for n in $(seq 1 20); do
    # A wine that did not start says nothing: that run once more.
    if ! cmp -s "out/$n.s19" "$expected" && ! [ -s "said$n" ]; then
        echo "(run $n once more: wine did not start it)"
        timeout 120 "$wine" cmd /c "run$n.bat" > "said$n" 2>&1 < /dev/null
    fi
    cmp -s "out/$n.s19" "$expected" || fail "run $n: $(tr -d '\r' < "said$n")"
done
for n in $(seq 1 20); do timeout 120 "$wine" cmd /c "one$n.bat" > "said$n" 2>&1 < /dev/null & done
wait
cmp -s out/one.s19 "$expected" || fail "twenty into one: not the conversion"
clean

# The recipes of doc/firmware-builds.md: the lines of each IDE's section
# that name the wrapper (Keil: the line before it too, Run #1), with the
# IDE's variables replaced, the wrapper where the zip's files are, and the
# stand-ins for fromelf and objcopy on PATH; each line a program run.
recipe() {  # recipe HEADING: the Windows lines of that section
    awk -v h="$1" '/^## / { on = index($0, h) > 0; next } on && /^    / { sub(/^    /, ""); print }' \
        "$source/doc/firmware-builds.md" | grep -B1 'tavorin-sort\.cmd' | grep -v '^--$'
}
project='blinky & co (v2)'
# ide NAME HEADING FOLDER SED...: runs the recipe in FOLDER (made, with
# the IDE's output in it already), each line a batch file; sets $status.
ide() {
    local name=$1 heading=$2 folder=$3 lines line n=0
    shift 3
    lines=$(recipe "$heading")
    [ -n "$lines" ] || { fail "doc/firmware-builds.md has no Windows lines under '$heading'"; return; }
    cd "$folder" || exit 1
    while IFS= read -r line; do
        n=$((n + 1))
        line=$(printf '%s' "$line" | sed "$@" -e "s|C:\\\\tavorin\\\\|$(esc "$(windows "$tools/")")|g")
        printf '@echo off\r\nset "PATH=%s;%%PATH%%"\r\n%s\r\n' "$(windows "$tools")" "$line" > "$work/step$n.bat"
        runbat "$work/step$n.bat"
        [ "$status" = 0 ] || return
    done <<< "$lines"
}
for kind in good bad; do
    [ $kind = good ] && content=$input || content=$bad
    for ide_name in keil stm32cubeide s32ds iar; do
        fresh "$ide_name ($kind)"
        case $ide_name in
            keil) mkdir Objects && cp "$content" "Objects/$project.axf"; made="Objects/$project.s19"
                  ide keil 'Keil' "$work/t" -e "s|#L|Objects\\\\$(esc "$project").axf|g" -e 's|\$L|Objects\\|g' \
                      -e "s|@L|$(esc "$project")|g" ;;
            stm32cubeide) mkdir Debug && cp "$content" "Debug/$project.elf"; made="Debug/$project.s19"
                  ide cube 'STM32CubeIDE' "$work/t/Debug" -e "s|\${BuildArtifactFileBaseName}|$(esc "$project")|g" ;;
            s32ds) mkdir Debug && cp "$content" "Debug/$project.srec"; made="Debug/$project.s19"
                  ide s32 'S32 Design Studio' "$work/t/Debug" -e "s|\${ProjName}|$(esc "$project")|g" ;;
            iar) mkdir -p Debug/Exe && cp "$content" "Debug/Exe/$project.srec"; made="Debug/Exe/$project.s19"
                  ide iar 'IAR' "$work/t" -e "s|\\\$EXE_DIR\\\$|$(esc "$(windows "$work/t/Debug/Exe")")|g" \
                      -e "s|\\\$TARGET_BNAME\\\$|$(esc "$project")|g" ;;
        esac
        if [ $kind = good ]; then
            [ "$status" = 0 ] || fail "status $status: $(tr -d '\r' < said)"
            cmp -s "$work/t/$made" "$expected" || fail "$made is not the conversion"
        else
            [ "$status" = 2 ] || fail "status $status, not 2: $(tr -d '\r' < said)"
            grep -q 'Invalid S-Record Format' said || fail "tavorin's message is not shown: $(tr -d '\r' < said)"
            [ -e "$work/t/$made" ] && fail "$made was left"
        fi
        clean
    done
done
[ $failed = 0 ] && echo "ok tavorin-sort.cmd under wine's cmd, and the recipes of Keil, STM32CubeIDE, S32 Design Studio and IAR"
exit $failed
