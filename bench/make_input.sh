#!/usr/bin/env bash
# Writes a benchmark input to standard output:
#   make_input.sh TYPES BYTES ORDER [COUNT [ENDS]]
# TYPES: s1 (below 64 KiB), s2 (above 64 KiB), s3 (above 16 MiB), or mix (a
# third of each); BYTES: data bytes a record; ORDER: sorted, reversed or
# shuffled (a fixed seed).  A header first, COUNT records (default 5000), the
# termination record last; valid checksums.  ENDS: crlf (CR LF line ends,
# the default), crcrlf (CR CR LF, a CR LF file converted to CR LF once
# more), or crinside (CR LF, and a carriage return inside each record
# line, after its byte count).
set -eu
types=$1 bytes=$2 order=$3 count=${4:-5000} ends=${5:-crlf}
awk -v types="$types" -v bytes="$bytes" -v order="$order" -v count="$count" -v ends="$ends" '
function hex(v, width,   s) { s = sprintf("%0" width "X", v); return s }
function record(type, addr, alen,   body, sum, i, b, line) {
    sum = bytes + alen + 1
    line = ""
    for (i = alen - 1; i >= 0; i--) { b = int(addr / 256 ^ i) % 256; sum += b; line = line hex(b, 2) }
    for (i = 0; i < bytes; i++) { b = (addr + i * 7) % 256; sum += b; line = line hex(b, 2) }
    return "S" type hex(bytes + alen + 1, 2) line hex(255 - sum % 256, 2)
}
BEGIN {
    srand(12345)
    per = int((count + 2) / 3)
    for (i = 0; i < count; i++) {
        t = types
        if (types == "mix") t = i < per ? "s1" : i < 2 * per ? "s2" : "s3"
        k = types == "mix" ? i % per : i
        if (t == "s1") rec[i] = record(1, k * bytes, 2)
        else if (t == "s2") rec[i] = record(2, 65536 + k * bytes, 3)
        else rec[i] = record(3, 16777216 + k * bytes, 4)
    }
    for (i = 0; i < count; i++) idx[i] = order == "reversed" ? count - 1 - i : i
    if (order == "shuffled")
        for (i = count - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = idx[i]; idx[i] = idx[j]; idx[j] = t }
    eol = ends == "crcrlf" ? "\r\r\n" : "\r\n"
    printf "S00E000062656E636820696E707574A1%s", eol
    for (i = 0; i < count; i++) {
        line = rec[idx[i]]
        if (ends == "crinside") line = substr(line, 1, 4) "\r" substr(line, 5)
        printf "%s%s", line, eol
    }
    printf "%s%s", types == "s3" || types == "mix" ? "S70500000000FA" : "S804000000FB", eol
}'
