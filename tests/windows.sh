#!/usr/bin/env bash
# What a Windows user meets, under wine: names as typed (letters outside the
# ANSI code page, in files and on a console, paths of 300 characters and
# more, names relative to a drive's own current folder, the C runtime's rules
# for quotes), an interruption, another program that wants to write the input,
# and the batch examples of the README and the manual page (one file, and a
# loop over files; a rejected, a read-only and a held-open input).
#   windows.sh PART SOURCE_DIR WINE TAVORIN_EXE WRITER_EXE STAND_IN_EXE
# PART: names, interruption, sharing or batch.  WRITER_EXE and STAND_IN_EXE
# are the test programs tests/windows_writer.cpp and tests/windows_stand_in.cpp.
#
# A fresh wine prefix now and then fails to start a program: it exits with 1
# and prints nothing.  tavorin never ends with 1 in silence (its standard
# output is a file here), so such a run is made once more; a failure that
# repeats is a failure.
set -u
# Every file this script and the programs it starts write is bounded
# (tests/bounded.sh): four times the largest input here, big() below, and
# 1 MiB more.  Under wine the limit binds the Windows program as well: wine
# writes its files in the program's own process.
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
ulimit -f "$(bounded_kib $((6500000 * 31 + 12)))"
# Wine takes the ANSI code page and the encoding of Unix file names from the
# locale: this one gives code page 1252 and UTF-8 names.
export LC_ALL=C.UTF-8
part=$1 source=$2 wine=$3 tavorin=$4 writer=$5 stand_in=$6
cases=$source/tests/cases
work=$(mktemp -d)
pid=0   # a run under way, if any
c_folder=   # a folder on the prefix's drive C:, if any
trap '[ "$pid" = 0 ] || kill -CONT "$pid" 2>/dev/null; rm -rf "$work" ${c_folder:+"$c_folder"}' EXIT
cd "$work" || exit 1
failed=0
name=$part
fail() { echo "FAIL $part/$name: $*"; failed=1; }

# The conversion every converting case expects, and a file of other content
# that a wrong name would reach.
input=$cases/worked-example/input.s19
expected=$cases/worked-example/expected.s19
decoy=$cases/s3-records-only-sorted/input.s19

# enter NAME: a fresh folder for a case.
enter() {
    name=$1
    mkdir "$work/$name" && cd "$work/$name" || exit 1
}

# run ARG...: runs tavorin in the current folder, standard output and the
# console (standard error) into files; sets $status.
run() {
    local attempt
    for attempt in 1 2; do
        timeout 60 "$wine" "$tavorin" "$@" > stdout 2> console < /dev/null
        status=$?
        if [ "$status" != 1 ] || [ -s stdout ] || [ -s console ]; then return; fi
    done
}

show() { od -c "$1" | head -n 6; }

# expect STATUS FORMAT [NAME]: the last run ended with STATUS, its standard
# output is printf FORMAT NAME, and the console is empty.
expect() {
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
    printf "$2" "${3:-}" > want.stdout
    cmp -s want.stdout stdout || { fail "standard output:"; show stdout; }
    [ -s console ] && { fail "console:"; show console; }
}

converted() {  # converted: ~new.s19 is the worked example's conversion
    cmp -s "$expected" '~new.s19' || { fail "~new.s19 is not the conversion of the input:"; show '~new.s19'; }
}

# stop_when_written PID: stops the run PID (SIGSTOP) once ~new.s19 holds
# some of its output; 1 when the run ends first.  Wine's SetEndOfFile
# writes a byte and takes it back, so a file that holds something is not
# yet output: the run is looked at again once it stands still.
stop_when_written() {
    while kill -0 "$1" 2>/dev/null; do
        [ -s '~new.s19' ] || continue
        kill -STOP "$1" 2>/dev/null || return 1
        [ "$(head -c 1 '~new.s19')" = S ] && return 0
        kill -CONT "$1"
    done
    return 1
}

# start INPUT: runs tavorin on INPUT in the current folder and stops it once
# ~new.s19 holds some output.  Sets $pid.
start() {
    local attempt
    for attempt in 1 2; do
        rm -f '~new.s19'
        # In a session of its own: a stopped process in the test's process
        # group gets SIGHUP from the kernel when that group is left orphaned
        # (as the processes around it start and end).
        setsid "$wine" "$tavorin" "$1" > stdout 2> console < /dev/null &
        pid=$!
        stop_when_written $pid && return 0
        wait $pid
        echo "($name: the run ended, with status $?, before it could be stopped; once more)"
        pid=0
    done
    fail "the run ended before it could be stopped"
    return 1
}

# headers N: N header records of 30 characters, a run long enough to stop.
headers() { yes S00F000068656164657220726563BE | head -n "$1"; }
# big: about 200 MB of them and a termination record.
big() {
    headers 6500000
    printf 'S9030000FC\r\n'
}

names() {
    # The long paths: 30 folders of 10 letters.
    local long=long i
    for i in $(seq 30); do long=$long/dddddddddd; done
    local long_win
    long_win="Z:$(printf '%s' "$work/long-absolute/$long/in.s19" | tr / '\\')"
    # Each case: the file made (from the worked example; - for none), the
    # argument as typed, and whether it converts or is missing.  Every folder
    # also holds a1.s19, of other content.
    while IFS='|' read -r case made argument outcome; do
        case $case in '#'* | '') continue ;; esac
        enter "$case"
        cp "$decoy" a1.s19
        if [ "$made" != - ]; then
            mkdir -p "$(dirname "$made")"
            cp "$input" "$made"
        fi
        run "$argument"
        if [ "$outcome" = converted ]; then
            expect 0 ''
            converted
            cmp -s "$input" "$made" || fail "the input changed"
        else
            expect 1 '\r\nCannot open input file: %s' "$argument"
            [ -e '~new.s19' ] && fail "~new.s19 was created"
        fi
        cd "$work" || exit 1
    done <<EOF
# In the ANSI code page (1252 here) ā is a, and Ελληνικά and нет are
# question marks: the name that reaches the program is another file's, or
# begins with '?' (the help).
best-fit-pair|ā1.s19|ā1.s19|converted
greek|Ελληνικά.s19|Ελληνικά.s19|converted
missing-cyrillic|-|нет.s19|missing
# Paths past the 260 characters of the plain form.
long-relative|$long/in.s19|$long/in.s19|converted
long-absolute|$long/in.s19|$long_win|converted
long-missing|-|$long/нет.s19|missing
# Characters of four bytes in UTF-8 (two UTF-16 units): the first of them
# (U+10000), an emoji, and the last (U+10FFFD).
four-byte|𐀀😀􏿽.s19|𐀀😀􏿽.s19|converted
missing-four-byte|-|😀нет.s19|missing
EOF
}

# On a console: wine gives a program started on a terminal a console of its
# own, which it draws on that terminal in UTF-8 (with escape sequences), so
# a pseudo-terminal (script) shows what the console shows.  The text drawn,
# once the escapes that hide and show the cursor, erase the line's rest and
# move the cursor on (over a blank) are read, must be the message to the
# character: Greek and Cyrillic letters, and characters of three bytes in
# UTF-8.  Wine's console draws a character outside the Basic Multilingual
# Plane (two UTF-16 units) as two replacement characters, so the names above
# test those.
terminal_text() {
    perl -0777 -pe 's/\e\[\?25[lh]//g; s/\e\[K//g; s/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\r//g' "$1"
}
on_a_console() {
    enter console
    local attempt shown typed='Ελλην нет 漢字€.s19'
    for attempt in 1 2; do
        T_WINE=$wine T_EXE=$tavorin T_NAME=$typed SHELL=/bin/sh \
            timeout 60 script -qec '"$T_WINE" "$T_EXE" "$T_NAME"' /dev/null < /dev/null > terminal 2>&1
        status=$?
        if [ "$status" != 1 ] || [ -s terminal ]; then break; fi
    done
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    shown=$(terminal_text terminal; echo x)
    [ "${shown%x}" = $'\nCannot open input file: '"$typed" ] ||
        fail "the console does not show the message with the name as typed, exactly: $(cat -v terminal)"
    cd "$work" || exit 1
}

# Names relative to a drive's own current folder: cmd keeps one for each
# drive (in the variables =C:, =Z: ...), and C:x.s19 is x.s19 in C:'s, not in
# the current folder.  Drive Z: is / and drive C: is the prefix's drive_c,
# where the case makes a folder of its own; the batch file runs in
# drive-relative/here (on Z:).
#   1. C:'s folder is c/sub1, the current folder Z:...here: C:dx.s19 is
#      c/sub1/dx.s19, and ~new.s19 lands in here.
#   2. Z:'s folder is zdir, then the drive is C: (back in c/sub1, through
#      C:'s folder): Z:zx.s19 is zdir/zx.s19, and ~new.s19 lands in c/sub1.
#   3. A name missing in the drive's folder: the message shows it as typed.
drive_relative() {
    enter drive-relative
    local drive_c=${WINEPREFIX:-$HOME/.wine}/drive_c c
    [ -d "$drive_c" ] || { fail "no drive C: at $drive_c"; return; }
    c=$(mktemp -d "$drive_c/tavorin-drive-relative.XXXXXX") || { fail "mktemp in $drive_c"; return; }
    c_folder=$c
    local second=$cases/nearby-addresses-in-no-order
    mkdir "$c/sub1" here zdir
    cp "$input" "$c/sub1/dx.s19"
    cp "$decoy" dx.s19
    cp "$decoy" here/dx.s19
    cp "$second/input.s19" zdir/zx.s19
    cp "$decoy" "$c/sub1/zx.s19"
    cp "$tavorin" tavorin.exe
    local win c_win
    win=$(printf 'Z:%s' "$PWD" | tr / '\\')
    c_win='C:\'$(basename "$c")
    cat > drive.bat <<BAT
@echo off
cd /d $c_win\sub1
cd /d $win\here
$win\tavorin.exe C:dx.s19 > $win\out1.txt
echo %errorlevel% > $win\status1.txt
cd /d $win\zdir
C:
$win\tavorin.exe Z:zx.s19 > $win\out2.txt
echo %errorlevel% > $win\status2.txt
$win\tavorin.exe Z:nothere.s19 > $win\out3.txt
echo %errorlevel% > $win\status3.txt
BAT
    sed -i 's/$/\r/' drive.bat
    local attempt i want
    for attempt in 1 2; do
        rm -f out?.txt status?.txt here/'~new.s19' "$c/sub1/~new.s19"
        timeout 120 "$wine" cmd /c drive.bat > batch.out 2>&1 < /dev/null
        # A run that did not start: status 1 and nothing written.
        for i in 1 2 3; do
            [ -e status$i.txt ] || continue 2
            [ "$(tr -d ' \r\n' < status$i.txt)" = 1 ] && ! [ -s out$i.txt ] && continue 2
        done
        break
    done
    for i in 1 2 3; do
        status=$(tr -d ' \r\n' < status$i.txt 2>/dev/null)
        [ "$i" = 3 ] && want=1 || want=0
        [ "$status" = "$want" ] || fail "run $i: exit status ${status:-none}, expected $want: $(cat out$i.txt 2>/dev/null) $(cat batch.out)"
    done
    cmp -s "$expected" here/'~new.s19' || { fail "1: here/~new.s19 is not the conversion of c/sub1/dx.s19:"; show here/'~new.s19'; }
    cmp -s "$second/expected.s19" "$c/sub1/~new.s19" ||
        { fail "2: c/sub1/~new.s19 is not the conversion of zdir/zx.s19:"; show "$c/sub1/~new.s19"; }
    [ -e '~new.s19' ] || [ -e zdir/'~new.s19' ] && fail "a ~new.s19 landed in another folder"
    printf '\r\nCannot open input file: %s' Z:nothere.s19 > want.txt
    cmp -s want.txt out3.txt || { fail "3: the message:"; show out3.txt; }
    cmp -s "$input" "$c/sub1/dx.s19" && cmp -s "$second/input.s19" zdir/zx.s19 || fail "an input changed"
    rm -rf "$c"
    c_folder=
    cd "$work" || exit 1
}

# The command line split as the C runtime splits it: raw lines that cmd
# passes on as typed, and the name each gives.
splitting() {
    enter splitting
    cp "$tavorin" tavorin.exe
    local lines=() names=() raw want n=0
    while IFS='|' read -r raw want; do
        lines+=("tavorin.exe $raw >out$n.txt 2>&1")
        names+=("$want")
        n=$((n + 1))
    done <<'EOF'
"name with spaces.s19" more|name with spaces.s19
"x""y"" z.s19"|x"y" z.s19
a\\\"b\".s19|a\"b".s19
a\\\\"b c".s19 d|a\\b c.s19
a\b\\c.s19|a\b\\c.s19
  lead.s19   trail  |lead.s19
EOF
    { echo '@echo off'; printf '%s\n' "${lines[@]}"; } | sed 's/$/\r/' > split.bat
    local attempt i want
    for attempt in 1 2; do
        timeout 120 "$wine" cmd /c split.bat > batch.out 2>&1 < /dev/null
        for i in "${!names[@]}"; do [ -s out$i.txt ] || continue 2; done
        break
    done
    for i in "${!names[@]}"; do
        printf '\r\nCannot open input file: %s' "${names[$i]}" > want.txt
        cmp -s want.txt out$i.txt || { fail "${lines[$i]}:"; show out$i.txt; }
    done
    cd "$work" || exit 1
}

interruption() {
    enter sigint
    big > big.s19
    start big.s19 || return
    # Wine turns a SIGINT to a wine process into a Ctrl-C event; the process
    # goes on from there.
    kill -INT $pid
    kill -CONT $pid
    wait $pid
    status=$?
    pid=0
    expect 130 ''
    local size full
    size=$(stat -c %s '~new.s19')
    full=$((6500000 * 32 + 12))
    [ "$size" -gt 0 ] && [ "$size" -lt "$full" ] || fail "~new.s19 holds $size bytes, not a part of the $full"
    cmp -s -n "$size" '~new.s19' <(yes $'S00F000068656164657220726563BE\r') ||
        fail "~new.s19 is not the start of the output"
    cd "$work" || exit 1
}

sharing() {
    # A writer that holds the input open: the open fails.
    enter writer-holds-the-input
    cp "$input" in.s19
    mkfifo hold
    local attempt wpid
    for attempt in 1 2; do
        "$wine" "$writer" in.s19 < hold > writer.out &
        wpid=$!
        exec 7> hold
        until [ -s writer.out ] || ! kill -0 $wpid 2>/dev/null; do :; done
        [ -s writer.out ] && break
        exec 7>&-
        wait $wpid
    done
    [ "$(cat writer.out)" = open ] || fail "the writer did not open the input: $(cat writer.out)"
    run in.s19
    exec 7>&-
    wait $wpid || fail "the writer failed to write the input after the run"
    expect 1 '\r\nCannot open input file: %s' in.s19
    [ -e '~new.s19' ] && fail "~new.s19 was created"
    cd "$work" || exit 1

    # A writer during a run: refused, and the run goes on unharmed.
    enter writer-during-a-run
    { headers 2000000; printf 'S1050100AABB94\r\nS1050000AABB95\r\nS9030000FC\r\n'; } > template.s19
    cp template.s19 in.s19
    mkdir reference
    (cd reference && "$wine" "$tavorin" ../template.s19 > /dev/null 2>&1 < /dev/null) ||
        (cd reference && "$wine" "$tavorin" ../template.s19 > /dev/null 2>&1 < /dev/null) ||
        fail "the plain run failed"
    if start in.s19; then
        local wstatus
        for attempt in 1 2; do
            "$wine" "$writer" in.s19 < /dev/null > writer.out 2>&1
            wstatus=$?
            [ -s writer.out ] && break
        done
        [ "$wstatus" = 1 ] && [ "$(cat writer.out)" = refused ] ||
            fail "the writer: status $wstatus, $(cat writer.out)"
        kill -CONT $pid
        wait $pid
        status=$?
        pid=0
        expect 0 ''
        cmp -s reference/'~new.s19' '~new.s19' || fail "~new.s19 differs from a run left alone"
        cmp -s template.s19 in.s19 || fail "the input was changed"
    fi
    cd "$work" || exit 1
}

# agreed_example WHAT README_TEXT MANUAL_TEXT: the README holds the example,
# the manual page the same lines, and every label they go to or call is there.
agreed_example() {
    local what=$1 readme=$2 manual=$3 text label
    [ -n "$readme" ] || fail "no $what in the README"
    [ "$readme" = "$manual" ] || fail "the manual page's $what differs from the README's: $manual"
    for text in "$readme" "$manual"; do
        for label in $(printf '%s\n' "$text" | sed -n 's/.*goto \([a-z]*\).*/\1/p; s/.*call :\([a-z]*\).*/\1/p'); do
            printf '%s\n' "$text" | grep -qx ":$label" || fail "an example has no label :$label: $text"
        done
    done
}

# example_block FILE WORD: the example in FILE (the README, or the manual
# page) that begins with "@echo off" and holds WORD: in the README a block
# indented by four spaces, in the manual page one between .nf and .fi.
example_block() {
    awk -v want="$2" '
        /^(    )?@echo off$/ { b = 1; text = "" }
        b && (/^\.fi$/ || (FILENAME ~ /README/ && !/^    /)) {
            b = 0
            if (index(text, want)) { printf "%s", text; exit }
        }
        b { line = $0; if (FILENAME ~ /README/) sub(/^    /, "", line); text = text line "\n" }' "$1"
}

# The batch examples, the same lines in the README and the manual page, run by
# cmd with tavorin.exe in the folder.
batch() {
    local readme manual
    readme=$(example_block "$source/README.md" "tavorin firmware.s19")
    manual=$(example_block "$source/doc/tavorin.1" "tavorin firmware.s19")
    agreed_example "batch example" "$readme" "$manual"
    printf '%s\n' "$readme" | sed 's/$/\r/' > "$work/convert.bat"
    # The loop over the files a wildcard finds.
    local loop loop_manual
    loop=$(example_block "$source/README.md" "for %%f in (")
    loop_manual=$(example_block "$source/doc/tavorin.1" "for %%f in (")
    agreed_example "loop example" "$loop" "$loop_manual"
    printf '%s\n' "$loop" | sed 's/$/\r/' > "$work/loop.bat"
    # cmd holds firmware.s19 open while the example runs: the standard input
    # of a batch file that calls it, opened with no sharing for deletion.
    printf '@call "%s" < firmware.s19\r\n' "$(printf 'Z:%s' "$work/convert.bat" | tr / '\\')" > "$work/held.bat"

    # runbatch [BAT]: runs the example (or BAT) in the current folder (once
    # more when cmd did not start).
    runbatch() {
        local bat=${1:-$work/convert.bat}
        timeout 120 "$wine" cmd /c "$bat" > batch.out 2>&1 < /dev/null
        [ -s batch.out ] || timeout 120 "$wine" cmd /c "$bat" > batch.out 2>&1 < /dev/null
    }
    kept() {  # kept FILE: firmware.s19 is FILE still
        cmp -s "$1" firmware.s19 || fail "firmware.s19 was replaced: $(head -n 2 firmware.s19 2>&1 | tr -d "\r" | tr "\n" " ")"
        grep -q 'tavorin failed' batch.out || fail "the batch file did not report the failure"
    }
    # not_replaced FILE: tavorin converted firmware.s19 (FILE still), the
    # replacing failed, and the batch file said so.
    not_replaced() {
        cmp -s "$1" firmware.s19 || fail "firmware.s19 was replaced: $(head -n 2 firmware.s19 2>&1 | tr -d "\r" | tr "\n" " ")"
        cmp -s "$expected" '~new.s19' || fail "~new.s19 is not the conversion"
        grep -q 'firmware.s19 is unchanged, ~new.s19 holds its conversion' batch.out ||
            fail "the batch file did not report the failed replacing: $(tr -d '\r' < batch.out)"
        grep -q 'tavorin failed' batch.out && fail "the batch file blamed tavorin: $(tr -d '\r' < batch.out)"
    }

    enter converted
    cp "$tavorin" tavorin.exe
    cp "$input" firmware.s19
    runbatch
    # A wine that failed to start tavorin leaves the input: once more.
    cmp -s "$input" firmware.s19 && runbatch
    cmp -s "$expected" firmware.s19 || { fail "firmware.s19 is not the conversion:"; show firmware.s19; }
    [ -e '~new.s19' ] && fail "~new.s19 is left"
    cd "$work" || exit 1

    enter rejected
    cp "$tavorin" tavorin.exe
    cp "$cases/lower-case-s/input.s19" firmware.s19
    runbatch
    kept "$cases/lower-case-s/input.s19"
    cd "$work" || exit 1

    # A read-only input (wine keeps read-only as a file without write
    # permission).  Windows refuses to replace it: move /y ends with status
    # 1, and the input stays.  Wine 8.0 replaces it as if it were not
    # read-only.  Either way the example must hold together: replaced with
    # the conversion and nothing left, or kept with the failure said and the
    # conversion in ~new.s19 -- not kept in silence.
    enter read-only
    cp "$tavorin" tavorin.exe
    cp "$input" firmware.s19
    chmod a-w firmware.s19
    runbatch
    cmp -s "$input" firmware.s19 && ! [ -e '~new.s19' ] && runbatch
    if cmp -s "$expected" firmware.s19; then
        echo "($name: this wine replaced the read-only input, which Windows refuses)"
        [ -e '~new.s19' ] && fail "~new.s19 is left"
        grep -q 'unchanged' batch.out && fail "the batch file reported a failure: $(tr -d '\r' < batch.out)"
    else
        not_replaced "$input"
    fi
    cd "$work" || exit 1

    # An input that another program holds open, not sharing it for deletion
    # (here cmd itself): Windows and wine alike refuse to replace it.
    enter held-open
    cp "$tavorin" tavorin.exe
    cp "$input" firmware.s19
    runbatch "$work/held.bat"
    [ -e '~new.s19' ] || runbatch "$work/held.bat"
    not_replaced "$input"
    cd "$work" || exit 1

    # The loop over the files a wildcard finds, named with every character
    # that cmd could take for its own: each converts, the rejected one is
    # kept and said to be, by its name; a ~new.s19 left from before is no
    # input, nor a _new.s19 saved from the page.  And the loop over a list
    # of names, one quoted with a space.
    local case names bad=bad.s19 list good
    # CASE|LIST (empty: the wildcard)|NAMES that convert, parted by slashes
    while IFS='|' read -r case list names; do
        enter "$case"
        names=$(printf '%s\n' "$names" | tr / '\n')
        if [ -n "$list" ]; then
            sed "s/^for %%f in (\*\.s19) do (/for %%f in ($list) do (/" "$work/loop.bat" > loop.bat
        else
            cp "$work/loop.bat" loop.bat
        fi
        grep -qF "for %%f in (${list:-*.s19}) do (" loop.bat || fail "the loop example does not begin with for %%f in (*.s19) do ("
        cp "$tavorin" tavorin.exe
        while IFS= read -r good; do cp "$input" "$good"; done <<< "$names"
        cp "$cases/lower-case-s/input.s19" "$bad"
        cp "$decoy" '~new.s19'
        # The page's result as Chromium saves it: no input either.
        cp "$decoy" '_new.s19'
        runbatch "$work/$case/loop.bat"
        # A wine that failed to start tavorin leaves an input: once more (a
        # converted file converts to itself).
        while IFS= read -r good; do
            cmp -s "$expected" "$good" || { runbatch "$work/$case/loop.bat"; break; }
        done <<< "$names"
        while IFS= read -r good; do
            cmp -s "$expected" "$good" || { fail "$good is not the conversion:"; show "$good"; }
            grep -qF "\"$good\" is unchanged" batch.out && fail "$good was reported as failed: $(tr -d '\r' < batch.out)"
        done <<< "$names"
        cmp -s "$cases/lower-case-s/input.s19" "$bad" || fail "$bad, rejected, was replaced"
        grep -qF "tavorin failed, \"$bad\" is unchanged" batch.out ||
            fail "the failure of $bad was not reported: $(tr -d '\r' < batch.out)"
        grep -qF '~new.s19" is unchanged' batch.out && fail "~new.s19 was taken for an input: $(tr -d '\r' < batch.out)"
        cmp -s "$decoy" '_new.s19' || fail "_new.s19, the page's result, was taken for an input"
        cd "$work" || exit 1
    done <<'EOF_LOOPS'
loop-wildcard||50%x.s19/a!b.s19/my boot.s19/a&b.s19/c^d.s19/(e).s19/x%PATH%y.s19/p!PATH!q.s19/sp ace&(x)^!%.s19
loop-list|boot.s19 "my boot.s19" bad.s19|boot.s19/my boot.s19
EOF_LOOPS

    # Every status but 0 counts as a failure in the loop too: a program that
    # ends with a negative status replaces nothing.
    enter loop-negative-status
    cp "$work/loop.bat" loop.bat
    cp "$stand_in" tavorin.exe
    cp "$input" '50%x.s19'
    cp "$input" 'my boot.s19'
    runbatch "$work/$name/loop.bat"
    cmp -s "$input" '50%x.s19' && cmp -s "$input" 'my boot.s19' || fail "a file was replaced after a negative status"
    grep -qF 'tavorin failed, "50%x.s19" is unchanged' batch.out && grep -qF 'tavorin failed, "my boot.s19" is unchanged' batch.out ||
        fail "the negative statuses were not reported: $(tr -d '\r' < batch.out)"
    cd "$work" || exit 1

    enter missing
    cp "$tavorin" tavorin.exe
    cp "$decoy" '~new.s19'
    runbatch
    [ -e firmware.s19 ] && fail "firmware.s19 was made from an earlier run's ~new.s19"
    cmp -s "$decoy" '~new.s19' || fail "~new.s19 was changed"
    grep -q 'tavorin failed' batch.out || fail "the batch file did not report the failure"
    cd "$work" || exit 1

    # A program that ends with a negative status, as Windows gives one that
    # Ctrl-C interrupts with no handler: `if errorlevel 1` is false for it.
    enter negative-status
    cp "$stand_in" tavorin.exe
    cp "$input" firmware.s19
    cp "$decoy" '~new.s19'
    runbatch
    kept "$input"
    cd "$work" || exit 1

    # An interrupted run: tavorin, started by cmd, is found by its folder.
    enter interrupted
    cp "$tavorin" tavorin.exe
    local attempt p comm bpid stopped=0
    for attempt in 1 2; do
        big > firmware.s19
        rm -f '~new.s19'
        runbatch &
        bpid=$!
        pid=0
        while [ "$pid" = 0 ] && kill -0 $bpid 2>/dev/null; do
            for p in /proc/[0-9]*; do
                [ "$p/cwd" -ef . ] && read -r comm 2>/dev/null < "$p/comm" && [ "${comm#tavorin}" != "$comm" ] &&
                    { pid=${p#/proc/}; break; }
            done
        done
        if [ "$pid" != 0 ] && stop_when_written $pid; then
            kill -INT $pid
            kill -CONT $pid
            stopped=1
        fi
        pid=0
        wait $bpid
        [ $stopped = 1 ] && break
        echo "($name: the run ended before it could be stopped; once more)"
    done
    if [ $stopped = 1 ]; then
        kept <(big)
        [ -s '~new.s19' ] || fail "no ~new.s19 from the interrupted run"
    else
        fail "the run ended before it could be stopped"
    fi
    cd "$work" || exit 1
}

case $part in
    names) names; drive_relative; on_a_console; splitting ;;
    interruption | sharing | batch) "$part" ;;
    *) echo "unknown part $part"; exit 2 ;;
esac
[ $failed = 0 ] && echo "ok windows $part"
exit $failed
