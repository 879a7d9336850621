#!/usr/bin/env bash
# tavorin against cat (one read, one write), srec_cat and objcopy, side by
# side on generated inputs; prints a Markdown table.  "copy" is a static
# program that only maps the input and writes it out: a reference for what
# moving the bytes costs, not a lower bound (on 200 MB of header lines a run
# has found it slower than tavorin).  Every run writes a new output file, as
# in the replace idiom, where ~new.s19 is renamed away after each run.  The
# figures are this machine's, under its load of the moment: the header line
# says when and where they were taken.
#   bash bench/speed.sh [ROUNDS]     (default 101 rounds an input)
source "$(dirname "$0")/common.sh"
rounds=${1:-101}
cd "$work"
echo "Medians of $rounds interleaved runs, $(date +%F), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')."
echo
echo "| input | copy ms | cat ms | tavorin ms | srec_cat ms | objcopy ms | tavorin/cat | tavorin/srec_cat | tavorin/objcopy | copy/srec_cat | peak KB: cat, tavorin, srec_cat, objcopy |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
worst=0
for name in $(peer_input_names); do
    make_named_input "$name"
    "$runtime" "$rounds" -remove out -remove '~new.s19' \
        copy "$copy_floor" "$name.s19" out , \
        cat cat "$name.s19" ">out" , \
        tavorin "$tavorin" "$name.s19" , \
        srec_cat srec_cat "$name.s19" -address-length=4 -o out , \
        objcopy objcopy -I srec -O srec --srec-forceS3 "$name.s19" out > times
    awk -v name="$name" '
        { ms[$1] = $2; kb[$1] = $4 }
        END {
            printf "| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.3f | %.3f | %.3f | %d, %d, %d, %d |\n", name,
                ms["copy"], ms["cat"], ms["tavorin"], ms["srec_cat"], ms["objcopy"],
                ms["tavorin"] / ms["cat"], ms["tavorin"] / ms["srec_cat"], ms["tavorin"] / ms["objcopy"],
                ms["copy"] / ms["srec_cat"],
                kb["cat"], kb["tavorin"], kb["srec_cat"], kb["objcopy"]
        }' times
    ratio=$(awk '{ ms[$1] = $2 } END { printf "%.3f", ms["tavorin"] / ms["cat"] }' times)
    worst=$(awk -v a="$worst" -v b="$ratio" 'BEGIN { print (b > a ? b : a) }')
done
echo
echo "Worst tavorin/cat: $worst (target: at most 1.5)."
echo "Reproduce: bash bench/speed.sh $rounds"
