#!/usr/bin/env bash
# This tree's tavorin against another build of it (before a change, say),
# side by side: each round runs cat, the other build and this one, so that a
# noisy machine slows them alike.  Prints a Markdown table of medians and
# ratios for every benchmark input.
#   bash bench/compare.sh OTHER_TAVORIN [ROUNDS]     (default 201 rounds an input)
source "$(dirname "$0")/common.sh"
[ -n "${1:-}" ] || { echo "usage: bash bench/compare.sh OTHER_TAVORIN [ROUNDS]" >&2; exit 2; }
other_build "$1"
rounds=${2:-201}
cd "$work"
echo "Medians of $rounds interleaved runs, $(date +%F), $(nproc) cores; other: $other"
echo
echo "| input | cat ms | other ms | this ms | this/other | other/cat | this/cat |"
echo "|---|---|---|---|---|---|---|"
for name in $(input_names); do
    make_named_input "$name"
    "$runtime" "$rounds" -remove out -remove '~new.s19' \
        cat cat "$name.s19" ">out" , other "$other" "$name.s19" , this "$tavorin" "$name.s19" > times
    awk -v name="$name" '
        { ms[$1] = $2 }
        END {
            printf "| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n", name, ms["cat"], ms["other"], ms["this"],
                ms["this"] / ms["other"], ms["other"] / ms["cat"], ms["this"] / ms["cat"]
        }' times
done
