#!/usr/bin/env bash
# Writes a benchmark input of about BYTES bytes, laid out as SHAPE, to
# standard output: the layouts and line ends where the output pass reads
# stored lines again outside its window, or with carriage returns inside.
#   make_shape.sh SHAPE BYTES
# SHAPE:
#   headers-crlf, headers-crcrlf: 101,000 header lines (17 characters) a
#       2,000,000 bytes of BYTES, with CR LF or CR CR LF ends, then ten
#       records and the termination;
#   spread-crlf, spread-crcrlf, spread-lfcr, spread-crinside: the 5000
#       shuffled S2 records of make_input.sh in five blocks between four runs
#       of header lines, every line ending in CR LF, CR CR LF or LF CR (the
#       CR begins the next line), or in CR LF with a CR inside;
#   window-runs: one record, then header lines (at least a window of the
#       release build's, 1 MiB), then 4999 S3 records of 200 bytes (198
#       characters and CR LF) in runs of 65 that the output pass takes out
#       of file order;
#   crcrlf-blanks: "S1" and CR CR LF 5000 times, "S9", then blanks.
set -eu
shape=$1 size=$2
here=$(dirname "$0")
case $shape in
    headers-*) bash "$here/make_input.sh" s3 16 shuffled 10 ;;
    spread-*) bash "$here/make_input.sh" s2 16 shuffled ;;
    *) ;;
esac | awk -v shape="$shape" -v size="$size" '
function hex(v, width) { return sprintf("%0" width "X", v) }
# An S3 record at `address` with `n` data bytes, valid checksum.
function s3(address, n,   sum, s, i, b) {
    sum = n + 5
    s = "S3" hex(n + 5, 2)
    for (i = 3; i >= 0; i--) { b = int(address / 256 ^ i) % 256; sum += b; s = s hex(b, 2) }
    for (i = 0; i < n; i++) { b = (address + 3 * i) % 256; sum += b; s = s hex(b, 2) }
    return s hex(255 - sum % 256, 2)
}
function put(line) {
    if (ends == "lfcr") printf "%s\n\r", line
    else if (ends == "crcrlf") printf "%s\r\r\n", line
    else if (ends == "crinside" && line ~ /^S[1-9]/) printf "%s\r%s\r\n", substr(line, 1, 4), substr(line, 5)
    else printf "%s\r\n", line
    written += length(line) + length(eol)
}
BEGIN { header = "S00B00004845414445524E" }
{ sub(/\r$/, ""); line[n++] = $0 }
END {
    ends = shape; sub(/^[a-z]*-/, "", ends)
    eol = ends == "crcrlf" ? "\r\r\n" : "\r\n"
    if (shape ~ /^headers-/) {
        put(line[0])
        lines = int(size / 2000000 * 101000)
        for (i = 0; i < lines; i++) put("S00700004844521A ")
        for (i = 1; i < n; i++) put(line[i])
    } else if (shape ~ /^spread-/) {
        records = 0
        for (i = 1; i < n - 1; i++) records += length(line[i]) + length(eol)
        gap = int((size - records) / 4 / (length(header) + length(eol)))
        put(line[0])
        for (i = 1; i < n - 1; i++) {
            if (i > 1 && (i - 1) % 1000 == 0) for (j = 0; j < gap; j++) put(header)
            put(line[i])
        }
        put(line[n - 1])
    } else if (shape == "window-runs") {
        ends = "crlf"
        srand(35)
        runs = int((4999 + 64) / 65)
        for (r = 0; r < runs; r++) perm[r] = r
        for (r = runs - 1; r > 0; r--) { j = int(rand() * (r + 1)); t = perm[r]; perm[r] = perm[j]; perm[j] = t }
        put(header)
        put(s3(0, 92))
        lines = int((size - 5000 * 200) / (length(header) + 2))
        if (lines < 1048576 / (length(header) + 2)) lines = int(1048576 / (length(header) + 2)) + 1
        for (i = 0; i < lines; i++) put(header)
        for (i = 0; i < 4999; i++) put(s3((1 + perm[int(i / 65)] * 65 + i % 65) * 92, 92))
        put("S70500000000FA")
    } else if (shape == "crcrlf-blanks") {
        for (i = 0; i < 5000; i++) printf "S1\r\r\n"
        printf "S9\r\n"
        blanks = sprintf("%1024s", "")
        for (left = size - 5000 * 5 - 4; left >= 1024; left -= 1024) printf "%s", blanks
        printf "%" left "s", ""
    } else {
        print "make_shape.sh: no shape " shape > "/dev/stderr"
        exit 1
    }
}'
