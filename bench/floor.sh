#!/usr/bin/env bash
# tavorin beside the copy program (a static program that maps the input and
# writes it out: a reference for what moving the bytes costs, not a lower
# bound; on the header files runs have found it now ahead of tavorin, now
# behind), side by side, on the shuffled 32-byte S2 input and on a file of
# over 200 MB of header records (as bench/memory.sh makes it, LF line ends;
# and the same with CR LF), with another build of tavorin beside them when
# one is given.  Prints medians and ratios, under a line that says when and
# on what machine they were taken.
#   bash bench/floor.sh [OTHER_TAVORIN] [ROUNDS]     (default 101 rounds, 21 on the large files)
source "$(dirname "$0")/common.sh"
other_build "${1:-}"
rounds=${2:-101}
cd "$work"
make_named_input s2-32-shuffled
yes S00F000068656164657220726563BE | head -n 6500000 > headers-lf.s19
bash "$top/bench/make_input.sh" s3 32 shuffled 10 | tail -n +2 >> headers-lf.s19
sed 's/$/\r/' headers-lf.s19 > headers-crlf.s19
sed -i 's/\r\r$/\r/' headers-crlf.s19
echo "Medians, $(date +%F), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')${other:+; other: $other}"
echo
echo "| input | rounds | copy ms | tavorin ms | tavorin/copy |${other:+ other ms | other/copy |}"
echo "|---|---|---|---|---|${other:+---|---|}"
for name in s2-32-shuffled headers-lf headers-crlf; do
    n=$rounds
    [ "$name" = s2-32-shuffled ] || n=$(( rounds < 21 ? rounds : 21 ))
    "$runtime" "$n" -remove out -remove '~new.s19' \
        copy "$copy_floor" "$name.s19" out , tavorin "$tavorin" "$name.s19" \
        ${other:+, other "$other" "$name.s19"} > times
    awk -v name="$name" -v n="$n" -v other="$other" '
        { ms[$1] = $2 }
        END {
            printf "| %s | %d | %.3f | %.3f | %.3f |", name, n, ms["copy"], ms["tavorin"], ms["tavorin"] / ms["copy"]
            if (other != "") printf " %.3f | %.3f |", ms["other"], ms["other"] / ms["copy"]
            printf "\n"
        }' times
done
