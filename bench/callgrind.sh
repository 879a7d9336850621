#!/usr/bin/env bash
# Instructions a whole run of tavorin takes on every benchmark input, counted
# by callgrind (exact, and free of the machine's noise): this tree's build,
# and another build beside it when one is given.
#   bash bench/callgrind.sh [OTHER_TAVORIN]
source "$(dirname "$0")/common.sh"
command -v valgrind >/dev/null || { echo "bench: needs valgrind; install it and run again" >&2; exit 1; }
other_build "${1:-}"
cd "$work"

instructions() {  # instructions TAVORIN INPUT: the run's instruction count
    rm -f '~new.s19'
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

echo "callgrind instruction counts of a whole run, $(date +%F)${other:+; other: $other}"
echo
if [ -n "$other" ]; then
    echo "| input | records | other | this | this/other | this a record |"
    echo "|---|---|---|---|---|---|"
else
    echo "| input | records | this | this a record |"
    echo "|---|---|---|---|"
fi
for name in $(input_names); do
    make_named_input "$name"
    records=$(grep -c '^S[1-6]' "$name.s19")
    this=$(instructions "$tavorin" "$name.s19")
    if [ -n "$other" ]; then
        that=$(instructions "$other" "$name.s19")
        awk -v n="$name" -v r="$records" -v a="$that" -v b="$this" \
            'BEGIN { printf "| %s | %d | %d | %d | %.3f | %.0f |\n", n, r, a, b, b / a, b / r }'
    else
        awk -v n="$name" -v r="$records" -v b="$this" 'BEGIN { printf "| %s | %d | %d | %.0f |\n", n, r, b, b / r }'
    fi
done
