#!/usr/bin/env bash
# Writes a benchmark input with its records spread out to standard output:
#   make_spread.sh ORDER BLOCKS HEADER_LINES
# The 5000 records of `make_input.sh s2 16 ORDER` (ORDER: sorted or shuffled)
# in BLOCKS blocks, with HEADER_LINES header lines (30 characters and CR LF)
# between each block and the next: the output pass reads lines again on both
# sides of runs of headers longer than the window.
set -eu
order=$1 blocks=$2 header_lines=$3
bash "$(dirname "$0")/make_input.sh" s2 16 "$order" |
    awk -v blocks="$blocks" -v header_lines="$header_lines" '
    NR == 1 { print; next }
    /^S[1-6]/ { record[n++] = $0; next }
    { termination = $0 }
    END {
        per = int((n + blocks - 1) / blocks)
        for (i = 0; i < n; i++) {
            if (i > 0 && i % per == 0)
                for (j = 0; j < header_lines; j++) print "S00F000068656164657220726563BE\r"
            print record[i]
        }
        print termination
    }'
