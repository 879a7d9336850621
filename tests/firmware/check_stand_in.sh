#!/bin/sh
# A stand-in for tavorin-check in the tests of tavorin_sort_srec(CHECK) and
# of tavorin-sort's TAVORIN_CHECK: `check_stand_in.sh FILE...`, status 0 when
# no file has an error, 1 when one has, 2 for no file or one that cannot be
# read; on standard output one line a finding, FILE:LINE: error|warning:
# TEXT [CODE].  Errors: a line that is no record, a record whose checksum
# is wrong; warnings: blanks after a record.
[ $# -gt 0 ] || { echo "usage: check_stand_in.sh FILE..." >&2; exit 2; }
status=0
for file in "$@"; do
    [ -f "$file" ] && [ -r "$file" ] || { echo "$file: error: cannot read the file [unreadable]"; exit 2; }
    LC_ALL=C awk -v name="$file" '
        BEGIN { for (i = 0; i < 16; i++) hex[substr("0123456789ABCDEF", i + 1, 1)] = i; errors = 0 }
        { gsub(/\r/, "") }
        /[ \t]+$/ { print name ":" NR ": warning: blanks after the record [trailing-blanks]"; sub(/[ \t]+$/, "") }
        !/^S[0-9]([0-9A-F][0-9A-F])+$/ { print name ":" NR ": error: not an S-record [not-a-record]"; errors++; next }
        {
            sum = 0
            for (i = 3; i < length($0) - 1; i += 2) sum += hex[substr($0, i, 1)] * 16 + hex[substr($0, i + 1, 1)]
            want = 255 - sum % 256
            have = hex[substr($0, length($0) - 1, 1)] * 16 + hex[substr($0, length($0), 1)]
            if (have != want) { printf "%s:%d: error: the checksum is %02X, not %02X [checksum]\n", name, NR, have, want; errors++ }
        }
        END { exit errors > 0 }' "$file" || status=1
done
exit $status
