#!/usr/bin/env bash
# The output pass reads a line again while the window it has in place starts
# after that line's first byte: the line must come from the file, not from
# the bytes in memory before the window.  Two shapes, in valid files (every
# line a valid record or header) larger than the window:
# - straddle: a record line across the first byte of a window that the scan
#   loaded in the middle of that line (the first record's position plus the
#   window, plus k chunks), the last window the scan loads; the record has the
#   lowest address, so the output pass reads it first, with that window in
#   place;
# - adjacent: two records A and B, A's line just before B's, more than the
#   window after the first record, with B's address just below A's and just
#   above the first record's: the output pass reads B from a window it loads
#   at B, then A, which lies just before it.
# Each with LF and CR LF line ends, lines of 32 to 160 characters, and the
# window's first byte on a page boundary and off it.  The expected output
# is made here: the headers in input order, then the records by address,
# then the termination record, every line with CR LF.
#   line_before_window.sh CHUNK WINDOW COMMAND...   (the build's input chunk
#   and window in bytes; how to start tavorin)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
chunk=$1 window=$2
shift 2
tavorin=("$@")
# The pages tavorin sees: qemu-user's, where QEMU_PAGESIZE sets them.
page=${QEMU_PAGESIZE:-$(getconf PAGESIZE 2>/dev/null || echo 4096)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0 files=0
fail() { echo "FAIL: $*"; failed=1; }

# make SHAPE EOL LENGTH SKEW K: writes in.s19 and expected.s19.  LENGTH is the
# length of the lines that lie across or before the window's start; SKEW is
# where that start lies after a page boundary (0: on it); K the chunks after
# the window (straddle).  Prints nothing on success, the reason otherwise.
make() {
    awk -v shape="$1" -v eol="$2" -v length_="$3" -v skew="$4" -v k="$5" \
        -v chunk="$chunk" -v window="$window" -v page="$page" '
    function hex(v, width) { return sprintf("%0" width "X", v) }
    # A record line of `chars` characters (even, at least 14): type, address
    # of `alen` bytes, data bytes, valid checksum.
    function record(type, address, alen, chars,   n, sum, s, i, b) {
        n = (chars - 4 - 2 * alen - 2) / 2
        sum = n + alen + 1
        s = "S" type hex(n + alen + 1, 2)
        for (i = alen - 1; i >= 0; i--) { b = int(address / 256 ^ i) % 256; sum += b; s = s hex(b, 2) }
        for (i = 0; i < n; i++) { b = (address + 13 * i + chars) % 256; sum += b; s = s hex(b, 2) }
        return s hex(255 - sum % 256, 2)
    }
    function put(line) { printf "%s%s", line, eol > "in.s19"; at += length(line) + length(eol) }
    # Headers go out first, in input order.
    function header(chars) { line = record(0, 0, 2, chars); put(line); printf "%s\r\n", line > "expected.s19" }
    function data(type, address, chars,   line) {
        line = record(type, address, type == 3 ? 4 : 2, chars)
        put(line)
        key[++stored] = sprintf("%08X", address)
        text[stored] = line
    }
    # Headers from here up to exactly byte `to`.
    function fill(to,   left, size, parts, i, e) {
        e = length(eol)
        while (to - at > 300) { size = 40 + 2 * ((at * 7 + to) % 60); header(size) }
        left = to - at
        if (left == 0) return
        # Two or three headers of about the same size take the rest: their
        # characters are even, so the parity of the count must fit.
        parts = (left - 2 * e) % 2 == 0 ? 2 : 3
        if ((left - parts * e) % 2 != 0 || left < parts * (14 + e)) {
            print "cannot place a line at byte " to " (" left " bytes left)"; failed = 1; exit 1
        }
        for (i = parts; i > 1; i--) {
            size = 2 * int((left - parts * e) / parts / 2)
            header(size)
            left -= size + e
        }
        header(left - e)
    }
    BEGIN {
        at = 0
        if (shape == "straddle") {
            # The window starts at first + window + k * chunk; the first
            # record is placed so that the start lies `skew` after a page.
            start_after = window + k * chunk
            first = page + ((page - start_after % page) % page) + skew
            fill(first)
            data(1, 4096, 48)
            start = first + start_after
            # The record across the start: from one byte before it, from the
            # middle, or with only the last byte of its line end after it.
            before = length_ == 32 ? 1 : length_ == 160 ? length_ + length(eol) - 1 : length_ / 2
            # With CR LF every line starts at an even byte: the nearest
            # such place (the first two bytes; the characters only, the CR
            # LF after the start).
            if (length(eol) == 2 && (start - before) % 2) before = before == 1 ? 2 : before - 1
            fill(start - before)
            data(3, 16, length_)
            # The rest, termination record included, within the chunk that
            # starts there.
            data(1, 8192, 40)
            data(1, 8448, 64)
        } else {
            first = page
            fill(first)
            data(1, 256, 48)
            b = page * int((first + window + 2 * page + length_ + 400) / page) + skew
            fill(b - length_ - length(eol))
            data(1, 768, length_)
            data(3, 512, length_ == 32 ? 160 : 32)
            data(1, 8192, 40)
            fill(at + 2 * chunk + 100)
            data(1, 8448, 64)
        }
        term = "S9030000FC"
        put(term)
        # Records by address (all distinct), a simple insertion sort.
        for (i = 2; i <= stored; i++)
            for (j = i; j > 1 && key[j - 1] > key[j]; j--) {
                t = key[j]; key[j] = key[j - 1]; key[j - 1] = t
                t = text[j]; text[j] = text[j - 1]; text[j - 1] = t
            }
        for (i = 1; i <= stored; i++) printf "%s\r\n", text[i] > "expected.s19"
        printf "%s\r\n", term > "expected.s19"
    }'
}

for eol in lf crlf; do
    [ $eol = lf ] && ending=$'\n' || ending=$'\r\n'
    for skew in 0 42; do
        for length in 32 96 160; do
            for shape in "straddle 0" "straddle 1" "adjacent 0"; do
                set -- $shape
                what="$1 (k=$2), $eol, lines of $length, window start $skew after a page"
                reason=$(make "$1" "$ending" "$length" "$skew" "$2") || { fail "$what: $reason"; continue; }
                files=$((files + 1))
                rm -f '~new.s19'
                bounded in.s19 "${tavorin[@]}" in.s19 > stdout 2> console
                status=$?
                if [ $status != 0 ]; then
                    fail "$what: status $status: $(tr -d '\r' < stdout) $(tr -d '\r' < console)"
                elif ! cmp -s expected.s19 '~new.s19'; then
                    fail "$what: the output differs from the headers, the records by address and the termination"
                fi
            done
        done
    done
done
[ $failed = 0 ] && echo "ok lines read again before the window ($files files, chunk $chunk, window $window, page $page)"
exit $failed
