#!/usr/bin/env bash
# A run's cost grows with the file's size and no faster, whatever the layout:
# tavorin on about 20 MB and 200 MB of header records (LF line ends, and CR
# LF), and on files as large whose 5000 records lie in five blocks between
# four runs of header lines (make_spread.sh; the records in address order,
# and shuffled), side by side with another build when one is given.  Prints
# medians, the time a MB, and the ratio of the large file's time a MB to the
# small one's; fails when that ratio is over MAX_RATIO (default 1.10) for
# this tree's build, or when a spread file takes over MAX_SPREAD (default
# 2.0) times the time a MB of the header file of its size and line ends.
# The same on the layouts and line ends of make_shape.sh at about 2 MB and
# 20 MB (CR CR LF, LF CR, carriage returns inside lines, a window of
# headers then runs of records, CR CR LF lines then blanks): the 20 MB
# file's time a MB over MAX_RATIO times the 2 MB file's fails, and so do
# CR CR LF ends that take over MAX_CRCRLF (default 1.3) times the time of
# the same file with CR LF ends.  Where strace is installed it also counts
# the bytes each run brings in (mapped, or read by position) and fails when
# a file brings in more than its size, plus the bytes of its stored lines
# (the records before the termination), plus one chunk of the build
# (TAVORIN_INPUT_CHUNK), or when a spread file, or the 5000 shuffled
# records in two blocks with 1.2 MB of headers between them, brings in over
# MAX_BYTES (default 2.1) times its size.
#   bash bench/linear.sh [OTHER_TAVORIN] [ROUNDS]     (default 21 rounds)
source "$(dirname "$0")/common.sh"
other_build "${1:-}"
rounds=${2:-21}
max_ratio=${MAX_RATIO:-1.10}
max_spread=${MAX_SPREAD:-2.0}
max_bytes=${MAX_BYTES:-2.1}
max_crcrlf=${MAX_CRCRLF:-1.3}
chunk=$(sed -n 's/^TAVORIN_INPUT_CHUNK:STRING=//p' "$top/build/CMakeCache.txt")
shapes="headers-crlf headers-crcrlf spread-crlf spread-crcrlf spread-lfcr spread-crinside window-runs crcrlf-blanks"
cd "$work"
headers() {  # headers LINES: that many header lines, a few records, the termination
    yes S00F000068656164657220726563BE | head -n "$1"
    bash "$top/bench/make_input.sh" s3 32 shuffled 10 | tail -n +2
}
headers 650000 > small-lf.s19
headers 6500000 > large-lf.s19
for size in small large; do
    sed 's/$/\r/; s/\r\r$/\r/' "$size-lf.s19" > "$size-crlf.s19"
done
for order in sorted shuffled; do
    bash "$top/bench/make_spread.sh" $order 5 162500 > small-spread-$order.s19
    bash "$top/bench/make_spread.sh" $order 5 1625000 > large-spread-$order.s19
done
bash "$top/bench/make_spread.sh" shuffled 2 40000 > two-blocks-shuffled.s19
for shape in $shapes; do
    bash "$top/bench/make_shape.sh" "$shape" 2000000 > "small-$shape.s19"
    bash "$top/bench/make_shape.sh" "$shape" 20000000 > "large-$shape.s19"
done
echo "Medians of $rounds interleaved runs, $(date +%F), $(nproc) cores${other:+; other: $other}"
echo
echo "| input | MB | tavorin ms | tavorin ms/MB |${other:+ other ms | other ms/MB |}"
echo "|---|---|---|---|${other:+---|---|}"
for ends in lf crlf spread-sorted spread-shuffled $shapes; do
    for size in small large; do
        name=$size-$ends
        "$runtime" "$rounds" -remove '~new.s19' tavorin "$tavorin" "$name.s19" \
            ${other:+, other "$other" "$name.s19"} > "$name.times"
        awk -v name="$name" -v bytes="$(stat -c %s "$name.s19")" -v other="$other" '
            { ms[$1] = $2 }
            END {
                mb = bytes / 1e6
                printf "| %s | %.1f | %.2f | %.4f |", name, mb, ms["tavorin"], ms["tavorin"] / mb
                if (other != "") printf " %.2f | %.4f |", ms["other"], ms["other"] / mb
                printf "\n"
            }' "$name.times" | tee -a rows
    done
done
echo
failed=0
for ends in lf crlf spread-sorted spread-shuffled $shapes; do
    ratio=$(awk -v ends="$ends" -F'|' '
        $2 ~ " small-" ends " " { small = $5 } $2 ~ " large-" ends " " { large = $5 }
        END { printf "%.3f", large / small }' rows)
    case $ends in lf | crlf | spread-*ed) sizes="200 MB / on 20 MB" ;; *) sizes="20 MB / on 2 MB" ;; esac
    echo "$ends: time a MB on $sizes: $ratio (at most $max_ratio)"
    awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }' && failed=1
done
# held_to NAME BASE COLUMN LIMIT WHAT: fails when NAME's COLUMN (4: ms, 5:
# ms a MB) is over LIMIT times BASE's.
held_to() {
    local ratio
    ratio=$(awk -v a="$1" -v b="$2" -v c="$3" -F'|' '
        $2 ~ " " a " " { this = $c } $2 ~ " " b " " { base = $c }
        END { printf "%.3f", this / base }' rows)
    echo "$1: $5 / that of $2: $ratio (at most $4)"
    if awk -v r="$ratio" -v m="$4" 'BEGIN { exit !(r > m) }'; then failed=1; fi
}
for size in small large; do
    for kind in headers spread; do held_to "$size-$kind-crcrlf" "$size-$kind-crlf" 4 "$max_crcrlf" time; done
    for order in sorted shuffled; do held_to "$size-spread-$order" "$size-crlf" 5 "$max_spread" "time a MB"; done
done
if command -v strace >/dev/null; then
    echo
    echo "| input | MB | stored MB | bound MB | brought in: tavorin MB | tavorin / file |${other:+ other MB | other / file |}"
    echo "|---|---|---|---|---|---|${other:+---|---|}"
    brought_in() {  # brought_in TAVORIN INPUT: bytes mapped or read of the input (descriptor 3)
        rm -f '~new.s19'
        strace -qq -e trace=mmap,pread64 -e signal=none -o trace "$1" "$2" > /dev/null 2>&1
        awk '/^mmap\(/ { split($0, a, ", "); if (a[5] == "3") n += a[2] }
             /^pread64\(3,/ { n += $NF }
             END { printf "%d", n }' trace
    }
    stored_bytes() {  # stored_bytes INPUT: the bytes of the lines the output pass reads again
        awk '{ line = $0; gsub(/\r/, "", line); type = substr(line, 2, 1)
               if (type ~ /[789]/) exit
               if (type != "0") n += length($0) + 1 }
             END { printf "%d", n }' "$1"
    }
    names="two-blocks-shuffled small-spread-sorted small-spread-shuffled large-spread-sorted large-spread-shuffled"
    for shape in $shapes; do names="$names small-$shape large-$shape"; done
    for name in $names; do
        bytes=$(stat -c %s "$name.s19")
        stored=$(stored_bytes "$name.s19")
        bound=$((bytes + stored + chunk))
        this=$(brought_in "$tavorin" "$name.s19")
        that=
        [ -n "$other" ] && that=$(brought_in "$other" "$name.s19")
        awk -v name="$name" -v bytes="$bytes" -v stored="$stored" -v bound="$bound" -v this="$this" -v that="$that" 'BEGIN {
            printf "| %s | %.2f | %.2f | %.2f | %.2f | %.2f |", name, bytes / 1e6, stored / 1e6, bound / 1e6, this / 1e6, this / bytes
            if (that != "") printf " %.2f | %.2f |", that / 1e6, that / bytes
            printf "\n" }'
        [ "$this" -gt "$bound" ] && {
            echo "$name: tavorin brings in more than the file, its stored lines and a chunk ($bound bytes)"
            failed=1
        }
        case $name in
            two-blocks-* | *-spread-sorted | *-spread-shuffled)
                awk -v b="$bytes" -v n="$this" -v m="$max_bytes" 'BEGIN { exit !(n > m * b) }' && {
                    echo "$name: tavorin brings in over $max_bytes times the file"
                    failed=1
                } ;;
        esac
    done
else
    echo "(bytes brought in not counted: strace is not installed)"
fi
[ $failed = 0 ] && echo "linear: yes" || { echo "linear: FAILED"; exit 1; }
