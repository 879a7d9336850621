#!/usr/bin/env bash
# A run's cost grows with the file's size and no faster: tavorin on about
# 20 MB and 200 MB of header records (LF line ends, and CR LF), side by side
# with another build when one is given.  Prints medians, the time a MB, and
# the ratio of the large file's time a MB to the small one's; fails when that
# ratio is over MAX_RATIO (default 1.10) for this tree's build.
#   bash bench/linear.sh [OTHER_TAVORIN] [ROUNDS]     (default 21 rounds)
source "$(dirname "$0")/common.sh"
other_build "${1:-}"
rounds=${2:-21}
max_ratio=${MAX_RATIO:-1.10}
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
echo "Medians of $rounds interleaved runs, $(date +%F), $(nproc) cores${other:+; other: $other}"
echo
echo "| input | MB | tavorin ms | tavorin ms/MB |${other:+ other ms | other ms/MB |}"
echo "|---|---|---|---|${other:+---|---|}"
for ends in lf crlf; do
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
for ends in lf crlf; do
    ratio=$(awk -v ends="$ends" -F'|' '
        $2 ~ "small-" ends { small = $5 } $2 ~ "large-" ends { large = $5 }
        END { printf "%.3f", large / small }' rows)
    echo "$ends: time a MB on 200 MB / on 20 MB: $ratio (at most $max_ratio)"
    awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }' && failed=1
done
[ $failed = 0 ] && echo "linear: yes" || { echo "linear: FAILED"; exit 1; }
