#!/usr/bin/env bash
# Stored lines on both sides of long runs of headers: blocks of records
# between runs of header lines longer than the build's window, the records
# in address order and shuffled, so that the output pass reads lines inside
# the window it keeps, after it and before it, one at a time and in file
# order (the read-ahead: a block longer than the build's read-ahead).  S1,
# S2 and S3 records, LF, CR LF, CR CR LF and LF CR line ends, and lines with
# carriage returns inside (dropped): every seventh, some of them longer with
# their carriage returns than the read-ahead, or every one.  And one record,
# then a window of headers, then records in runs that the output pass takes
# out of file order; and CR CR LF lines, the termination, then blanks.  The
# expected output is made here: the headers in input order, then the records
# by address (S2 widened), then the termination record, every line with CR
# LF.  Where COUNT_BYTES is 1 (a native build whose windows are not widened
# to pages) and strace is installed, each run is also held to the bytes it
# may bring in of the input (mapped or read): the file, plus its stored lines
# (the records before the termination), plus one chunk.
#   stored_lines_spread.sh CHUNK WINDOW AHEAD COUNT_BYTES COMMAND...   (the
#   build's input chunk, window and read-ahead in bytes; whether to count
#   the bytes; how to start tavorin)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
chunk=$1 window=$2 ahead=$3 count_bytes=$4
shift 4
tavorin=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0 files=0
fail() { echo "FAIL $name: $*"; failed=1; }

# make ORDER EOL BLOCKS [INSIDE]: writes in.s19 and expected.s19.  ORDER:
# in-order, shuffled, or runs (one block: its first record, headers longer
# than the window, then the rest in runs visited out of file order).
# INSIDE: seventh (carriage returns inside every seventh record line, the
# default) or all (one inside every record line).
make() {
    awk -v order="$1" -v eol="$2" -v blocks="$3" -v inside="${4:-seventh}" -v chunk="$chunk" -v window="$window" -v ahead="$ahead" '
    function hex(v, width) { return sprintf("%0" width "X", v) }
    # A record of type `type` at `address` with `n` data bytes, valid checksum.
    function record(type, address, n,   alen, sum, s, i, b) {
        alen = type == 1 || type == 0 ? 2 : type == 2 ? 3 : 4
        sum = n + alen + 1
        s = "S" type hex(n + alen + 1, 2)
        for (i = alen - 1; i >= 0; i--) { b = int(address / 256 ^ i) % 256; sum += b; s = s hex(b, 2) }
        for (i = 0; i < n; i++) { b = (address * 3 + 11 * i) % 256; sum += b; s = s hex(b, 2) }
        return s hex(255 - sum % 256, 2)
    }
    # An S2 line widened: one more in the count, 00 before the address, the
    # checksum one less.
    function widened(line,   count, sum) {
        count = sprintf("%02X", (strtonum_("0x" substr(line, 3, 2)) + 1) % 256)
        sum = sprintf("%02X", (strtonum_("0x" substr(line, length(line) - 1)) + 255) % 256)
        return "S3" count "00" substr(line, 5, length(line) - 6) sum
    }
    function strtonum_(h,   v, i, c) {
        v = 0
        for (i = 3; i <= length(h); i++) { c = index("0123456789ABCDEF", substr(h, i, 1)) - 1; v = v * 16 + c }
        return v
    }
    function put(raw) { printf "%s%s", raw, eol > "in.s19"; at += length(raw) + length(eol) }
    function headers(bytes,   line, end) {
        end = at + bytes
        while (at < end) {
            v = n_headers++ % 60
            if (!(v in header)) header[v] = record(0, v, 8 + (v * 7) % 60)
            line = header[v]
            put(line)
            printf "%s\r\n", line > "expected.s19"
        }
    }
    BEGIN {
        srand(7)
        # Enough records a block for several read-aheads, and as many blocks
        # as asked, between runs of headers of two windows and a chunk.
        # Record k has the address 8k, whatever its type: the numbers are in
        # address order.  At most 5000 records.
        per = int(4 * ahead / 40) + 20
        if (per > 900) per = 900
        count = per * blocks
        for (i = 0; i < count; i++) {
            rtype[i] = 1 + i % 3
            addr[i] = 8 * i
            idx[i] = i
        }
        if (order == "shuffled")
            for (i = count - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = idx[i]; idx[i] = idx[j]; idx[j] = t }
        if (order == "runs") {
            # Runs of `run` records, the runs in a shuffled order, record 0 first.
            run = 6
            runs = int((count - 1) / run)
            count = 1 + runs * run
            for (r = 0; r < runs; r++) perm[r] = r
            for (r = runs - 1; r > 0; r--) { j = int(rand() * (r + 1)); t = perm[r]; perm[r] = perm[j]; perm[j] = t }
            for (i = 1; i < count; i++) idx[i] = 1 + perm[int((i - 1) / run)] * run + (i - 1) % run
        }
        headers(100)
        for (i = 0; i < count; i++) {
            if (i > 0 && i % per == 0 || order == "runs" && i == 1) headers(2 * window + chunk)
            k = idx[i]
            line = record(rtype[k], addr[k], 4 + (k * 5) % 28)
            raw = line
            # Every seventh line has carriage returns inside; some of them
            # more than the read-ahead holds.  Or every line one.
            if (inside == "all") {
                raw = substr(line, 1, 5) "\r" substr(line, 6)
            } else if (k % 7 == 3) {
                crs = k % 14 == 3 ? ahead + 50 : 3
                cr = ""
                for (c = 0; c < crs; c++) cr = cr "\r"
                raw = substr(line, 1, 6) cr substr(line, 7)
            }
            put(raw)
            out[k] = rtype[k] == 2 ? widened(line) : line
        }
        put("S9030000FC")
        for (k = 0; k < count; k++) printf "%s\r\n", out[k] > "expected.s19"
        printf "S9030000FC\r\n" > "expected.s19"
    }'
}

# The bytes a run brings in of in.s19 (mapped or read), by strace, or
# nothing where they are not counted.
brought_in() {
    [ "$count_bytes" = 1 ] && command -v strace > /dev/null || return 0
    bounded in.s19 strace -qq -e trace=openat,mmap,pread64 -e signal=none -o trace "${tavorin[@]}" in.s19 > /dev/null 2>&1
    rm -f '~new.s19'
    awk '/^openat\(.*"in\.s19"/ { fd = $NF }
         fd != "" && /^mmap\(/ { split($0, a, ", "); if (a[5] == fd) n += a[2] }
         fd != "" && $0 ~ "^pread64\\(" fd "," { n += $NF }
         END { printf "%d", n }' trace
}
# The bytes of the lines the output pass reads again: the records before
# the termination.
stored_bytes() {
    awk '{ line = $0; gsub(/\r/, "", line); type = substr(line, 2, 1)
           if (type ~ /[789]/) exit
           if (type != "0") n += length($0) + 1 }
         END { printf "%d", n }' in.s19
}

# check: runs tavorin on in.s19 against expected.s19, and counts the bytes.
check() {
    local size status bytes bound
    size=$(wc -c < in.s19)
    [ "$size" -gt $((2 * window)) ] || fail "the input ($size bytes) is not longer than two windows"
    bounded in.s19 "${tavorin[@]}" in.s19 > stdout 2> console
    status=$?
    [ "$status" = 0 ] || fail "exit status $status: $(cat stdout console)"
    cmp -s expected.s19 '~new.s19' || fail "~new.s19 differs from the expected output: $(cmp expected.s19 '~new.s19' 2>&1)"
    bytes=$(brought_in)
    if [ -n "$bytes" ]; then
        bound=$((size + $(stored_bytes) + chunk))
        [ "$bytes" -le "$bound" ] || fail "brings in $bytes bytes of the input, more than the file, its stored lines and a chunk ($bound)"
        counted=$((counted + 1))
    fi
    files=$((files + 1))
}

counted=0
for order in in-order shuffled; do
    for eol in lf crlf; do
        for blocks in 2 5; do
            name="$order-$eol-$blocks-blocks"
            e=$'\n'
            [ $eol = crlf ] && e=$'\r\n'
            rm -f in.s19 expected.s19 '~new.s19'
            make "$order" "$e" "$blocks"
            check
        done
    done
done
# The other line ends, every line with carriage returns inside, and the
# runs after a window of headers.
for shape in "shuffled crcrlf 5" "in-order crcrlf 2" "shuffled lfcr 5" "shuffled crlf 5 all" "in-order lfcr 2 all" \
    "runs crlf 1" "runs crcrlf 1" "runs lfcr 1 all"; do
    read -r order eol blocks inside <<< "$shape"
    name="$order-$eol-$blocks-blocks${inside:+-cr-inside-$inside}"
    case $eol in crcrlf) e=$'\r\r\n' ;; lfcr) e=$'\n\r' ;; *) e=$'\r\n' ;; esac
    rm -f in.s19 expected.s19 '~new.s19'
    make "$order" "$e" "$blocks" "${inside:-seventh}"
    check
done
# CR CR LF lines across the window's end (at most 4000), the termination,
# then blanks: only the lines before the termination are read.
name=crcrlf-then-blanks
awk -v lines=$((window / 5 + 10)) -v blanks=$((2 * window + chunk)) 'BEGIN {
    if (lines > 4000) lines = 4000
    for (i = 0; i < lines; i++) { printf "S1\r\r\n" > "in.s19"; printf "S1\r\n" > "expected.s19" }
    printf "S9\r\n" > "in.s19"; printf "S9\r\n" > "expected.s19"
    for (i = 0; i < blanks; i++) printf " " > "in.s19"
}'
check
[ $failed = 0 ] && echo "ok stored lines on both sides of runs of headers ($files files, $counted with their bytes counted)"
exit $failed
