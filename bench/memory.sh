#!/usr/bin/env bash
# Peak resident memory of tavorin on a 100 KB input and on a 200 MB input made
# of header records, beside a trivial C++ program's.  Fails when the two runs
# differ by more than MARGIN_KB (default 256), or when tavorin needs more than
# MARGIN_KB over the trivial program.
#   bash bench/memory.sh
source "$(dirname "$0")/common.sh"
margin=${MARGIN_KB:-256}
cd "$work"
printf 'int main() { return 0; }\n' > trivial.cpp
g++ -O2 -o trivial trivial.cpp
bash "$top/bench/make_input.sh" mix 32 shuffled 1300 > small.s19
# Over 200 MB: a header line repeated, a few records, the termination record.
yes S00F000068656164657220726563BE | head -n 6500000 > large.s19
bash "$top/bench/make_input.sh" s3 32 shuffled 10 | tail -n +2 >> large.s19
"$runtime" 1 trivial ./trivial , small "$tavorin" small.s19 , large "$tavorin" large.s19 > peaks
awk -v small="$(stat -c %s small.s19)" -v large="$(stat -c %s large.s19)" -v margin="$margin" '
    { kb[$1] = $4 }
    END {
        printf "| run | input bytes | peak resident KB |\n|---|---|---|\n"
        printf "| trivial C++ program | - | %d |\n", kb["trivial"]
        printf "| tavorin | %d | %d |\n", small, kb["small"]
        printf "| tavorin | %d | %d |\n", large, kb["large"]
        d = kb["large"] - kb["small"]; if (d < 0) d = -d
        over = (kb["large"] > kb["small"] ? kb["large"] : kb["small"]) - kb["trivial"]
        printf "\nlarge - small: %d KB; tavorin - trivial: %d KB (margin %d KB)\n", d, over, margin
        if (d > margin || over > margin) { print "memory: FAILED"; exit 1 }
        print "memory: fixed"
    }' peaks
