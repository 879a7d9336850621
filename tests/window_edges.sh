#!/usr/bin/env bash
# Lines at the edges of what the reader holds in memory: the input is read
# a chunk at a time (256 KiB by default), and kept from the first record on in
# a window (1 MiB by default) that the output pass reads the lines again
# from.  A header only moves the lines after it about in the file, and goes
# out first, so that:
# - for every padding P of headers, the output of P followed by the records
#   R is P's headers, each with CR LF, followed by the output of R alone;
#   the paddings put the first record across a chunk's edge, or just before
#   or after one;
# - a header H put in after R's first record, which is where the window
#   starts, gives H followed by the output of R; its lengths put the end of
#   a line 2 bytes before, 1 before, at and 1 after the window's end.
# R spans more than the window, has headers among its records, LF and CR LF
# line ends, a carriage return inside a line, blanks after a record, and
# comes once shuffled and once in input order (where lines go out in runs).
#   window_edges.sh SOURCE_DIR CHUNK WINDOW COMMAND...   (the build's chunk
#   and window in bytes; how to start tavorin)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
source=$1 chunk=$2 window=$3
shift 3
tavorin=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# records TYPES ORDER: 5000 records of 90 data bytes from the benchmark's
# generator, without its header and termination, about 1 MB; then one
# long header every dozen records, every seventh line ending in LF alone, a
# CR inside one line and blanks after another.
records() {
    bash "$source/bench/make_input.sh" "$1" 90 "$2" | sed '1d;$d' |
        awk '{ sub(/\r$/, "")
               if (NR % 12 == 0) printf "S0%s\r\n", substr($0, 3)
               if (NR == 1000) $0 = substr($0, 1, 20) "\r" substr($0, 21)
               if (NR == 2000) $0 = $0 "  \t"
               printf "%s%s\n", $0, NR % 7 == 0 ? "" : "\r" }'
    printf 'S804000000FB\r\n'
}

# padding BYTES: header lines of BYTES bytes in all, CR LF line ends.
padding() {
    local left=$1 line=S00F000068656164657220726563BE
    while [ "$left" -gt 200 ]; do
        printf '%s\r\n' "$line"
        left=$((left - ${#line} - 2))
    done
    # The last one takes what is left (a header of at least "S0" and CR LF).
    if [ "$left" -ge 4 ]; then
        printf 'S0%s\r\n' "$(head -c $((left - 4)) /dev/zero | tr '\0' 'A')"
    fi
}

convert() {  # convert FILE: ~new.s19 of FILE in ./out-FILE, and the status
    rm -rf "out-$1"
    mkdir "out-$1"
    (cd "out-$1" && bounded "../$1" "${tavorin[@]}" "../$1" > stdout 2> console)
}

for kind in "mix shuffled" "s3 sorted"; do
    set -- $kind
    records "$1" "$2" > records.s19
    [ "$(wc -c < records.s19)" -gt "$window" ] || fail "the records of $kind do not span the window"
    convert records.s19 || { fail "$kind: the records alone ended with status $?: $(cat out-records.s19/console)"; continue; }
    for at in $((chunk - 20)) $((chunk - 1)) $chunk $((chunk + 1)) $((3 * chunk - 77)) $((window - 33)) $((window + 5)); do
        padding "$at" > pad.s19
        [ "$(wc -c < pad.s19)" = "$at" ] || { fail "the padding is $(wc -c < pad.s19) bytes, not $at"; continue; }
        cat pad.s19 records.s19 > padded.s19
        convert padded.s19 || { fail "$kind, first record at $at: status $?: $(cat out-padded.s19/console)"; continue; }
        cat pad.s19 "out-records.s19/~new.s19" > expected
        cmp -s expected "out-padded.s19/~new.s19" ||
            fail "$kind, first record at byte $at: the output differs from the headers and the records' own output"
    done
    for gap in 2 1 0 -1; do
        # The length of H that makes a line's characters end `gap` bytes
        # before the window's end: the last line end that H, of at least
        # four characters, can move there.
        length=$(awk -v want=$((window - gap)) '
            { end += length($0) + 1; stop = end - 1 - ($0 ~ /\r$/) }
            NR > 1 && stop + 6 <= want { best = want - stop - 2 }
            END { print best }' records.s19)
        [ -n "$length" ] && [ "$length" -ge 4 ] && [ "$length" -le 198 ] || { fail "no header length for gap $gap: $length"; continue; }
        printf 'S0%s\r\n' "$(head -c $((length - 2)) /dev/zero | tr '\0' 'B')" > header.s19
        { head -n 1 records.s19; cat header.s19; tail -n +2 records.s19; } > moved.s19
        convert moved.s19 || { fail "$kind, a line ending $gap bytes before the window's end: status $?: $(cat out-moved.s19/console)"; continue; }
        cat header.s19 "out-records.s19/~new.s19" > expected
        cmp -s expected "out-moved.s19/~new.s19" ||
            fail "$kind, a line ending $gap bytes before the window's end: the output differs from the header and the records' own output"
    done
done
[ $failed = 0 ] && echo "ok window edges"
exit $failed
