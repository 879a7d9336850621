#!/usr/bin/env bash
# tavorin-sort IN OUT, the wrapper for build steps (wrapper/tavorin-sort),
# under each POSIX shell here (dash, bash --posix, busybox sh):
#   names: odd names of input and output (spaces, a leading '-' or '?',
#     quotes, '$', '*', a backslash, a line feed, '~new.s19' itself) convert
#     as tavorin converts them, the input in place too; nothing is left;
#   failures: tavorin's message and status with the input's name, no output
#     (an old one is removed), nothing left; a program that exits 0 without
#     output; an output that is a folder or in none; wrong command lines;
#   at once: twenty runs in one folder, into twenty outputs and into one
#     (never a partial one);
#   scratch: tavorin runs in a folder of its own beside the output, not in
#     TMPDIR; signals remove it and leave no output;
#   check: TAVORIN_CHECK runs first, its warnings pass, its errors stop it;
#   finding tavorin: TAVORIN, beside the script, on PATH.
#   sort_wrapper.sh SOURCE_DIR TAVORIN
set -u
source=$1 tavorin=$2
wrapper=$source/wrapper/tavorin-sort
check=$source/tests/firmware/check_stand_in.sh
input=$source/tests/cases/worked-example/input.s19
bad=$source/tests/cases/lower-case-s/input.s19
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $shell $case: $*"; failed=1; }
expected=$work/expected.s19
(mkdir "$work/ref" && cd "$work/ref" && "$tavorin" "$input" > /dev/null && mv '~new.s19' "$expected") ||
    { echo "FAIL: tavorin does not convert $input"; exit 1; }

shells=()
command -v dash > /dev/null && shells+=(dash)
shells+=("bash --posix")
command -v busybox > /dev/null && busybox sh -c : 2>/dev/null && shells+=("busybox sh")

# sort IN OUT: runs the wrapper (bounded in time and in what it writes: 64
# MiB a file), status in $status, its messages in
# $work/said.
sort_() {
    (ulimit -f 65536 && exec timeout 60 $shell "$wrapper" "$@") > "$work/stdout" 2> "$work/said" < /dev/null
    status=$?
}
# What a run leaves: a scratch folder, or a ~new.s19 (but the case's own).
leftovers() {
    case $case in
        *'~new.s19'*) find "$work/t" -name '.tavorin-sort.*' -print ;;
        *) find "$work/t" \( -name '.tavorin-sort.*' -o -name '~new.s19' \) -print ;;
    esac
}
fresh() { case=$1; rm -rf "$work/t"; mkdir -p "$work/t/in" "$work/t/out"; cd "$work/t" || exit 1; }
clean() { [ -z "$(leftovers)" ] || fail "left behind: $(leftovers | tr '\n' ' ')"; }

for shell in "${shells[@]}"; do
    export TAVORIN=$tavorin
    unset TAVORIN_CHECK

    # Odd names, the input and the output named alike.
    for name in 'plain.s19' 'a name with spaces.s19' '-leading-hyphen.s19' '--' '?question.s19' "it's \"quoted\".s19" \
                '$HOME*.s19' 'back\slash.s19' $'line\nfeed.s19' '~new.s19' 'ünïcode.s19' ' lead and trail '; do
        fresh "name [$name]"
        cp "$input" "in/$name"
        sort_ "in/$name" "out/$name"
        [ "$status" = 0 ] || fail "status $status: $(cat "$work/said")"
        cmp -s "out/$name" "$expected" || fail "the output is not the conversion"
        cmp -s "in/$name" "$input" || fail "the input changed"
        clean
        # Relative to the current folder, no folder part.
        (cd out && timeout 60 $shell "$wrapper" "../in/$name" "$name.2" > /dev/null 2>&1 < /dev/null) ||
            fail "in the output's folder: failed"
        cmp -s "out/$name.2" "$expected" || fail "in the output's folder: not the conversion"
        clean
    done

    fresh in-place
    cp "$input" firmware.s19
    sort_ firmware.s19 firmware.s19
    [ "$status" = 0 ] && cmp -s firmware.s19 "$expected" || fail "status $status; not converted in place"
    clean
    fresh in-place-rejected
    cp "$bad" firmware.s19
    sort_ firmware.s19 firmware.s19
    [ "$status" = 2 ] || fail "status $status, not 2"
    cmp -s firmware.s19 "$bad" || fail "the input was removed or changed"
    clean

    # Failures: tavorin's status and message, named; no output, an old one
    # removed.
    fresh rejected
    cp "$bad" in/bad.s19
    cp "$expected" out/bad.s19
    sort_ in/bad.s19 out/bad.s19
    [ "$status" = 2 ] || fail "status $status, not 2"
    grep -qx 'tavorin-sort: in/bad.s19: ERROR: Invalid S-Record Format.' "$work/said" || fail "said: $(cat "$work/said")"
    [ -e out/bad.s19 ] && fail "the old output was left"
    [ -s "$work/stdout" ] && fail "wrote to standard output: $(cat "$work/stdout")"
    clean
    fresh missing-input
    sort_ in/none.s19 out/none.s19
    [ "$status" = 1 ] || fail "status $status, not 1"
    grep -qx "tavorin-sort: in/none.s19: Cannot open input file: $work/t/in/none.s19" "$work/said" || fail "said: $(cat "$work/said")"
    [ -e out/none.s19 ] && fail "an output was made"
    clean
    for stand_in in true 'printf S0'; do
        fresh "program [$stand_in]"
        printf '#!/bin/sh\n%s > "~new.s19"\nexit 0\n' "$( [ "$stand_in" = true ] && echo ':' || echo "$stand_in")" > prog
        [ "$stand_in" = true ] && printf '#!/bin/sh\nexit 0\n' > prog
        chmod +x prog
        cp "$input" in/a.s19
        TAVORIN=$PWD/prog sort_ in/a.s19 out/a.s19
        if [ "$stand_in" = true ]; then
            [ "$status" = 1 ] || fail "a program that writes nothing: status $status, not 1"
            [ -e out/a.s19 ] && fail "an output was made from nothing"
        else
            [ "$status" = 0 ] && [ "$(cat out/a.s19)" = S0 ] || fail "status $status: the program's output is not taken as it is"
        fi
        clean
    done
    fresh output-is-a-folder
    cp "$input" in/a.s19
    mkdir out/a.s19
    sort_ in/a.s19 out/a.s19
    [ "$status" = 1 ] && [ -d out/a.s19 ] && [ -z "$(ls -A out/a.s19)" ] || fail "status $status; the folder: $(ls -A out/a.s19)"
    grep -q 'is a folder' "$work/said" || fail "said: $(cat "$work/said")"
    sort_ in/a.s19 out/
    [ "$status" = 2 ] || fail "an output ending in /: status $status"
    clean
    fresh output-in-no-folder
    cp "$input" in/a.s19
    sort_ in/a.s19 nowhere/a.s19
    [ "$status" = 1 ] && [ ! -e nowhere ] || fail "status $status"
    grep -q 'cannot make a scratch folder' "$work/said" || fail "said: $(cat "$work/said")"
    fresh command-line
    for args in 0 1 3 empty-in empty-out; do
        case $args in
            0) sort_ ;; 1) sort_ a ;; 3) sort_ a b c ;; empty-in) sort_ '' b ;; empty-out) sort_ a '' ;;
        esac
        [ "$status" = 2 ] && grep -q '^usage: tavorin-sort IN OUT' "$work/said" || fail "$args: status $status: $(cat "$work/said")"
    done

    # Twenty at once in one folder: into twenty outputs, and into one.
    fresh at-once
    cp "$input" in/a.s19
    for n in $(seq 1 20); do timeout 60 $shell "$wrapper" in/a.s19 "out/$n.s19" > "out.$n" 2>&1 < /dev/null & done
    wait
    for n in $(seq 1 20); do cmp -s "out/$n.s19" "$expected" || fail "run $n: $(cat "out.$n")"; done
    for n in $(seq 1 20); do timeout 60 $shell "$wrapper" in/a.s19 out/one.s19 > "out.$n" 2>&1 < /dev/null & done
    # Meanwhile the output is never there but whole.
    for n in $(seq 1 200); do
        [ -e out/one.s19 ] && { cmp -s out/one.s19 "$expected" || { fail "out/one.s19 was seen partial"; break; }; }
    done
    wait
    cmp -s out/one.s19 "$expected" || fail "twenty into one: not the conversion: $(cat out.*)"
    clean

    # The scratch folder: beside the output, mode 700, whatever TMPDIR says.
    fresh scratch
    printf '#!/bin/sh\npwd > "%s/where"\nls -ld . > "%s/mode"\necho S9030000FC > "~new.s19"\n' "$work/t" "$work/t" > prog
    chmod +x prog
    cp "$input" in/a.s19
    TMPDIR=$work/t/none TAVORIN=$PWD/prog sort_ in/a.s19 out/a.s19
    [ "$status" = 0 ] || fail "status $status: $(cat "$work/said")"
    case $(cat where) in "$work/t/out/.tavorin-sort."????????) ;; *) fail "tavorin ran in $(cat where)" ;; esac
    case $(cat mode) in drwx------*) ;; *) fail "the scratch folder: $(cat mode)" ;; esac
    clean
    # A signal while tavorin runs, to the whole group as Ctrl-C sends it: no
    # scratch folder, no output, the signal's status.
    # (A job started in the background ignores SIGINT unless told otherwise.)
    for signal in INT TERM HUP; do
        fresh "signal $signal"
        printf '#!/bin/sh\necho S0 > "~new.s19"\n: > "%s/started"\nexec sleep 30\n' "$work/t" > prog
        chmod +x prog
        cp "$input" in/a.s19
        cp "$expected" out/a.s19
        TAVORIN=$PWD/prog setsid env --default-signal=INT $shell "$wrapper" in/a.s19 out/a.s19 > /dev/null 2>&1 < /dev/null &
        pid=$!
        for n in $(seq 1 100); do [ -e started ] && break; sleep 0.1; done
        [ -e started ] || fail "the stand-in did not start"
        kill -s "$signal" -- "-$pid" 2>/dev/null
        wait "$pid"
        status=$?
        case $signal in INT) want=130 ;; TERM) want=143 ;; HUP) want=129 ;; esac
        [ "$status" = "$want" ] || fail "status $status, not $want"
        [ -e out/a.s19 ] && ! cmp -s out/a.s19 "$expected" && fail "a partial output was left"
        clean
    done

    # The checker first: its warnings pass, its errors stop the run.
    fresh check-warning
    tr -d '\r' < "$input" | sed '2s/$/ /' > in/-w.s19
    TAVORIN_CHECK=$check sort_ in/-w.s19 out/w.s19
    [ "$status" = 0 ] && [ -s out/w.s19 ] || fail "status $status: $(cat "$work/said")"
    grep -q '^in/-w.s19:2: warning:' "$work/stdout" || fail "the warning is not shown: $(cat "$work/stdout")"
    clean
    fresh check-error
    tr -d '\r' < "$input" | sed '2s/..$/00/' > -e.s19
    cp "$expected" out/e.s19
    TAVORIN_CHECK=$check TAVORIN=/nonexistent sort_ -e.s19 out/e.s19
    [ "$status" = 1 ] || fail "status $status, not 1"
    grep -q '^./-e.s19:2: error:' "$work/stdout" || fail "the error is not shown: $(cat "$work/stdout")"
    grep -q 'tavorin-sort: -e.s19: .*check_stand_in.sh ended with status 1; out/e.s19 is not written' "$work/said" ||
        fail "said: $(cat "$work/said")"
    [ -e out/e.s19 ] && fail "the old output was left"
    clean

    # Which tavorin: the one beside the script, else PATH.
    unset TAVORIN
    fresh beside
    mkdir bin
    cp "$wrapper" bin/tavorin-sort
    cp "$tavorin" bin/tavorin
    cp "$input" in/a.s19
    (cd in && timeout 60 $shell ../bin/tavorin-sort a.s19 ../out/a.s19 > /dev/null 2>&1 < /dev/null)
    cmp -s out/a.s19 "$expected" || fail "the tavorin beside the script is not run"
    rm bin/tavorin out/a.s19
    mkdir path && cp "$tavorin" path/tavorin
    PATH=$PWD/path:$PATH timeout 60 $shell bin/tavorin-sort in/a.s19 out/a.s19 > /dev/null 2>&1 < /dev/null
    cmp -s out/a.s19 "$expected" || fail "the tavorin on PATH is not run"
    rm out/a.s19
    timeout 60 env PATH=/nonexistent /bin/$shell bin/tavorin-sort in/a.s19 out/a.s19 > /dev/null 2> said < /dev/null
    status=$?
    [ "$status" = 1 ] && grep -q 'no tavorin found' said || fail "without tavorin: status $status: $(cat said)"
    cd "$work" || exit 1
done
[ $failed = 0 ] && echo "ok tavorin-sort under ${shells[*]}"
exit $failed
