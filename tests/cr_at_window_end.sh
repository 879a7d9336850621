#!/usr/bin/env bash
# A carriage return at the last byte of the window the output pass reads
# from: the window is kept from the first record on, so a line whose CR (or,
# with a stray CR, either CR of CR CR LF) lies there has its line feed
# outside it.  Valid files larger than the window, their first record at the
# file's start and on a page further on, the records in address order (the
# output pass copies runs of them as they lie) and shuffled, with CR LF and
# with CR CR LF line ends; each output is checked against the one the script
# makes.  Where the lines hold stray CRs, the bytes read or mapped from the
# input must stay within four times its size, two windows (the output pass
# loads the kept window again) and a read-ahead and two lines for each
# record (a stored line with a stray CR is read again by itself, a piece at
# a time): a stray CR must not load the window again; and a build that maps
# the input must have mapped it.  Counted with strace, in the builds that
# run here natively or under qemu-user.
#   cr_at_window_end.sh CHUNK WINDOW READ_AHEAD MAPPED COMMAND...   (the
#   build's input chunk, window and read-ahead in bytes; 1 when it maps the
#   input; how to start tavorin)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
. "$(dirname "${BASH_SOURCE[0]}")/tools.sh"
chunk=$1 window=$2 ahead=$3 mapped=$4
shift 4
tavorin=("$@")
need_tools seams/cr-at-window-end
page=${QEMU_PAGESIZE:-$(getconf PAGESIZE 2>/dev/null || echo 4096)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0 files=0
fail() { echo "FAIL $*"; failed=1; }

# make FIRST ENDING WHICH ORDER: in.s19 and expected.s19.  Headers fill the
# file up to FIRST, where the first record starts; then headers again up to
# about 2000 bytes before FIRST + WINDOW - 1, records (S3, 40 characters but
# for one) across it to about 2000 bytes after it, and headers to past
# FIRST + WINDOW + 3 chunks (headers are not stored: a build's window holds
# more lines than it stores records).  The CR number WHICH of one record
# line's ENDING (\r\n or \r\r\n) is the byte FIRST + WINDOW - 1.  ORDER:
# the records' addresses ordered or shuffled (a fixed seed).
make() {
    awk -v first="$1" -v eol="$2" -v which="$3" -v order="$4" -v window="$window" -v chunk="$chunk" '
    function put(line) { printf "%s%s", line, eol > "in.s19"; pos += length(line) + length(eol) }
    function header(n,   s) { s = "S0"; while (length(s) < n) s = s "48"; s = substr(s, 1, n); head[++headers] = s; put(s) }
    function headers_to(at) { while (at - pos > 170) header(80); if (at - pos > 20) header(at - pos - length(eol)) }
    function record(n,   s) {
        s = sprintf("S315%08X", address[++stored] * 16)
        while (length(s) < n - 2) s = s "A5"
        s = substr(s, 1, n - 2) "5A"
        text[stored] = s
        put(s)
    }
    BEGIN {
        srand(7)
        for (i = 1; i <= 300; i++) address[i] = i
        if (order == "shuffled")
            for (i = 300; i > 1; i--) { j = 1 + int(rand() * i); t = address[i]; address[i] = address[j]; address[j] = t }
        # The first record has the lowest address: the output pass starts there.
        if (order == "shuffled") for (i = 2; i <= 300; i++) if (address[i] == 1) { address[i] = address[1]; address[1] = 1 }
        headers_to(first)
        if (pos != first) { print "the headers end at " pos ", not " first > "/dev/stderr"; exit 1 }
        record(40)
        target = first + window - 1
        headers_to(target - 2000)
        while (target - pos > 150) record(40)
        # The line whose CR number `which` is the target byte.
        record(target - pos - (which - 1))
        if (pos - length(eol) + which - 1 != target) { print "the CR is at " (pos - length(eol) + which - 1) ", not " target > "/dev/stderr"; exit 1 }
        while (pos < target + 2000) record(40)
        headers_to(first + window + 3 * chunk + 500)
        term = "S70500000000FA"
        put(term)
        # The expected output: the headers, the records by address, the
        # termination, each line ending in CR LF.
        for (i = 1; i <= headers; i++) printf "%s\r\n", head[i] > "expected.s19"
        for (i = 1; i <= stored; i++) by_address[address[i]] = text[i]
        for (a = 1; a <= 300; a++) if (a in by_address) printf "%s\r\n", by_address[a] > "expected.s19"
        printf "%s\r\n", term > "expected.s19"
    }'
}

# input_bytes: the bytes of in.s19 the last traced run read or mapped, and
# of those the bytes mapped, from trace.txt (strace's), the input's
# descriptors followed from their open.
input_bytes() {
    awk '
        /open(at)?\(.*"in\.s19"/ { if (match($0, /= [0-9]+$/)) fd[substr($0, RSTART + 2) + 0] = 1; next }
        /^[0-9]+ +(pread64|read)\(/ {
            d = $0; sub(/^[0-9]+ +[a-z0-9]+\(/, "", d); d = d + 0
            if ((d in fd) && match($0, /= [0-9]+$/)) total += substr($0, RSTART + 2)
            next
        }
        /^[0-9]+ +mmap\(/ {
            split($0, arg, ", ")
            if ((arg[5] + 0) in fd && arg[5] != "-1") { total += arg[2]; mapped += arg[2] }
        }
        END { printf "%.0f %.0f\n", total, mapped }' trace.txt
}

count_reads=1
[ -n "${TAVORIN_WINDOWS:-}${TAVORIN_WASI:-}" ] && count_reads=0
for first in 0 "$page"; do
    for ending in crlf crcrlf; do
        [ $ending = crlf ] && eol=$'\r\n' || eol=$'\r\r\n'
        for which in 1 2; do
            [ $ending = crlf ] && [ $which = 2 ] && continue
            for order in ordered shuffled; do
                what="first record at $first, $ending, CR $which of the line end at the window's last byte, $order"
                reason=$(make "$first" "$eol" "$which" "$order" 2>&1) || { fail "$what: $reason"; continue; }
                files=$((files + 1))
                rm -f '~new.s19'
                if [ $count_reads = 1 ] && [ $ending = crcrlf ]; then
                    # LeakSanitizer does not work under ptrace.
                    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
                        bounded in.s19 strace -f -qq -o trace.txt -e trace=open,openat,read,pread64,mmap \
                        "${tavorin[@]}" in.s19 > stdout 2> console
                else
                    bounded in.s19 "${tavorin[@]}" in.s19 > stdout 2> console
                fi
                status=$?
                if [ $status != 0 ]; then
                    fail "$what: status $status: $(tr -d '\r' < stdout) $(head -c 2000 console)"
                    continue
                fi
                cmp -s expected.s19 '~new.s19' ||
                    fail "$what: the output differs from the headers, the records by address and the termination"
                if [ $count_reads = 1 ] && [ $ending = crcrlf ]; then
                    size=$(wc -c < in.s19) records=$(grep -c '^S3' in.s19)
                    read -r got got_mapped < <(input_bytes)
                    [ "$mapped" = 0 ] || [ "$got_mapped" -gt 0 ] || fail "$what: the input was not mapped"
                    most=$((4 * size + 2 * window + records * (ahead + 2 * 200)))
                    [ "$got" -ge "$size" ] || fail "$what: the trace shows $got bytes of the input read, fewer than its $size"
                    [ "$got" -le $most ] ||
                        fail "$what: $got bytes read or mapped from an input of $size bytes and $records records: more than $most"
                fi
            done
        done
    done
done
[ $count_reads = 1 ] || echo "(the bytes read are not counted here: strace does not follow the program under wine or node)"
[ $failed = 0 ] && echo "ok a CR at the window's last byte ($files files, chunk $chunk, window $window, page $page)"
exit $failed
