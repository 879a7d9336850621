#!/usr/bin/env bash
# tavorin-check's line numbers against srec_cat's, on files srec_cat made and
# then spoilt at one line: a wrong checksum, a byte that is no hex digit, a
# wrong byte count, a record whose data overlaps another's with other data.
# srec_cat stops at the first such line ("FILE: LINE: ..."); the check's
# first error of that kind must name the same line.
#   check_peer_lines.sh COMMAND...  (how to start tavorin-check)
set -u
check=("$@")
# shellcheck source=tests/tools.sh
. "$(dirname "$0")/tools.sh"
need_tools check/peer-line-numbers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0 compared=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# S1, S2 and S3 files of 300 records, with a header and a termination record.
srec_cat -generate 0 0x1200 -repeat-string 'tavorin-check' -o s1.s19 -obs=16 -execution-start-address=0 || fail "srec_cat makes no S1 file"
srec_cat -generate 0x20000 0x21200 -repeat-string 'tavorin-check' -o s2.s19 -obs=16 -execution-start-address=0 || fail "srec_cat makes no S2 file"
srec_cat -generate 0x1000000 0x1001200 -repeat-string 'tavorin-check' -o s3.s19 -obs=16 -execution-start-address=0 || fail "srec_cat makes no S3 file"
for base in s1 s2 s3; do
    lines=$(wc -l < $base.s19)
    for spoil in checksum hex byte-count overlap; do
        for at in 2 3 $((lines / 2)) $((lines - 2)); do
            case $spoil in
            checksum) sed "${at}s/\\(..\\)\$/\\1X/; ${at}s/\\(.\\)\\(.\\)X\$/\\2\\1/" $base.s19 > bad.s19
                      # a swapped checksum whose two digits are the same is no change
                      cmp -s bad.s19 $base.s19 && sed "${at}s/.\$/x/; ${at}s/[0-9A-F]x\$/00/" $base.s19 > bad.s19 ;;
            hex) sed "${at}s/^\\(.\\{9\\}\\)./\\1G/" $base.s19 > bad.s19 ;;
            byte-count) sed "${at}s/^\\(..\\)./\\1F/" $base.s19 > bad.s19 ;;
            # The line at `at` again, after the next, with its first data byte
            # changed and the checksum put right.
            overlap)
                awk -v at=$at 'NR == at { keep = $0 } { print } NR == at + 1 {
                    for (i = 0; i < 256; i++) v[sprintf("%02X", i)] = i
                    type = substr(keep, 2, 1); a = (type == "1" ? 4 : type == "2" ? 6 : 8)
                    first = 5 + a; byte = substr(keep, first, 2); new = sprintf("%02X", (v[byte] + 1) % 256)
                    line = substr(keep, 1, first - 1) new substr(keep, first + 2)
                    sum = 0; for (i = 3; i < length(line) - 1; i += 2) sum += v[substr(line, i, 2)]
                    print substr(line, 1, length(line) - 2) sprintf("%02X", 255 - sum % 256) }' $base.s19 > bad.s19
                ;;
            esac
            code=$spoil
            [ $spoil = byte-count ] && code='byte-count\|hex'
            peer=$(srec_cat bad.s19 -o /dev/null 2>&1 | sed -n 's/^srec_cat: bad\.s19: \([0-9]*\): .*/\1/p' | head -n 1)
            ours=$(timeout 60 "${check[@]}" bad.s19 | grep "error: .*\\[\\($code\\)\\]\$" | head -n 1 | cut -d: -f2)
            compared=$((compared + 1))
            if [ -z "$peer" ]; then
                fail "$base, $spoil at line $at: srec_cat names no line"
            elif [ "$peer" != "$ours" ]; then
                fail "$base, $spoil at line $at: srec_cat says line $peer, the check '${ours:-nothing}'"
            fi
        done
    done
done
echo "$compared files compared"
[ $failures = 0 ] && echo "ok: the check's line numbers are srec_cat's"
[ $failures = 0 ]
