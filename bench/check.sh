#!/usr/bin/env bash
# tavorin-check's time and memory, side by side with srec_info on the same
# files (each round runs both, in turn): a 16 MiB image in 16-byte records
# (about a million records, 48 MB), srec_cat's -generate, and the cost's
# growth from 1 MB to 200 MB of such records.  Medians of ROUNDS runs (5 by
# default), peak resident memory (GNU time's), and bytes of memory a data
# record above the check's on a file of one record.
#   bash bench/check.sh [ROUNDS]
source "$(dirname "$0")/common.sh"
rounds=${1:-5}
(cd "$top" && cmake --build --preset release -j "$jobs" --target tavorin-check >/dev/null)
check="$top/build/tavorin-check"
command -v srec_info >/dev/null || { echo "bench: needs srec_info (srecord)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: needs GNU time (/usr/bin/time, Debian's time)" >&2; exit 1; }
cd "$work"

# The check exits 1 on these files (tavorin takes no more than 5000
# records), which bench/runtime takes for a failure: they are timed here,
# each round running both in turn, the order rotating.
# medians ROUNDS FILE: "info_ms check_ms", the medians.
medians() {
    local r t0 t1 order
    : > info.ms; : > check.ms
    for ((r = 0; r < $1; r++)); do
        if ((r % 2)); then order="check info"; else order="info check"; fi
        for which in $order; do
            t0=$(date +%s%N)
            if [ $which = info ]; then srec_info "$2" > /dev/null 2>&1; else "$check" "$2" > /dev/null; fi
            t1=$(date +%s%N)
            echo $(((t1 - t0) / 1000)) >> $which.ms
        done
    done
    echo "$(sort -n info.ms | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] / 1000 }')" \
         "$(sort -n check.ms | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] / 1000 }')"
}
# peak_kb COMMAND...: the peak resident memory of one run, in KB.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# image MIB: a file of MIB MiB of data in 16-byte records, the data a
# repeated string, as srec_cat writes it (a header, S1, S2 and S3 records as
# the addresses need them, a count record, an S9).
image() {
    srec_cat -generate 0 $(($1 * 1048576)) -repeat-string 'tavorin-check bench' -o "image-$1.s19" -obs=16 \
        -execution-start-address=0 2>/dev/null
}
# The start alone: a file of one record.
printf 'S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F74\nS9030000FC\n' > tiny.s19
echo "tavorin-check against srec_info, $(date +%F), $rounds rounds, medians"
echo
echo "| input | bytes | data records | srec_info ms | tavorin-check ms | ratio | check peak KB | check bytes a record |"
echo "|---|---|---|---|---|---|---|---|"
base_kb=$(peak_kb "$check" tiny.s19)
for mib in 1 4 16 64 128; do
    image $mib || { echo "bench: srec_cat failed" >&2; exit 1; }
    file=image-$mib.s19
    records=$(grep -c '^S[123]' "$file")
    # The check must find nothing wrong in a file srec_cat made, but that
    # tavorin takes no more than 5000 records.
    "$check" "$file" > report || true
    grep ': \(error\|warning\): ' report | grep -qv ' \[tavorin\]$' && { echo "bench: the check finds fault with $file:" >&2; head -n 3 report >&2; exit 1; }
    # srec_info reads the file once, through its whole input layer: the
    # measure of a plain read of the records.
    read -r info_ms check_ms <<< "$(medians "$rounds" "$file")"
    kb=$(peak_kb "$check" "$file")
    awk -v f="$file" -v b="$(stat -c %s "$file")" -v r="$records" -v base="$base_kb" -v i="$info_ms" -v c="$check_ms" -v kb="$kb" '
        BEGIN { printf "| %s | %d | %d | %.1f | %.1f | %.3f | %d | %.1f |\n", f, b, r, i, c, c / i, kb, (kb - base) * 1024 / r }'
    rm -f "$file"
done
echo
echo "(check bytes a record: the peak above the check's own on a file of one record, $base_kb KB)"
