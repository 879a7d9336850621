#!/usr/bin/env bash
# Real S-record files from the tools users make them with (GNU objcopy from an
# ELF file built here, SRecord's srec_cat), scrambled the way files arrive
# (shuffled data records, a header in the middle, LF or CR LF line ends), then
# converted by tavorin and checked with the peers, not with our own code:
# srec_cmp finds the same memory image, srec_info reads the output without a
# warning (ascending order, right checksums), srec_cat reads it without a
# complaint (the count records match), no S2 or S8
# line remains, the header line is the input's own, and no line is lost.
# A generator that fails is a failure: every file is checked or the test
# fails.
#   interop.sh COMMAND...       (how to start tavorin: a path, or an emulator and a path)
# Without the peers it is skipped (status 77) or, with TAVORIN_TOOLS_REQUIRED
# set, fails (tests/tools.sh's need_tools).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
tavorin=("$@")
# shellcheck source=tests/tools.sh
. "$(dirname "$0")/tools.sh"
need_tools interop/peers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0
fail() { echo "FAIL $name: $*"; failed=$((failed + 1)); ok=0; }
name=objcopy

# 48 KiB of fixed, irregular bytes, in a real ELF file.
seq 1 200000 | gzip -9 -n | head -c 49152 > blob.bin
objcopy -I binary -O elf32-little blob.bin blob.elf || fail "objcopy makes no ELF file"

# made NAME COMMAND...: COMMAND makes NAME.src, a file of data records.
made() {
    local name=$1
    shift
    if "$@" > made.txt 2>&1 && grep -q '^S[123]' "$name.src" 2>/dev/null; then
        echo "$name" >> names
    else
        fail "its generator failed: $* $(cat made.txt)"
    fi
    wanted=$((wanted + 1))
}
wanted=0
: > names
made objcopy-s1-16 objcopy -O srec --srec-len=16 blob.elf objcopy-s1-16.src
made objcopy-s1-32 objcopy -O srec --srec-len=32 blob.elf objcopy-s1-32.src
made objcopy-s2-16 objcopy -O srec --srec-len=16 --change-addresses 0x10000 blob.elf objcopy-s2-16.src
made objcopy-s2-32 objcopy -O srec --srec-len=32 --change-addresses 0x7f0000 blob.elf objcopy-s2-32.src
made objcopy-s3-16 objcopy -O srec --srec-len=16 --change-addresses 0x1000000 blob.elf objcopy-s3-16.src
made objcopy-forceS3-32 objcopy -O srec --srec-len=32 --srec-forceS3 blob.elf objcopy-forceS3-32.src
generate() {  # generate NAME ADDRESS-LENGTH LINE-LENGTH START END
    made "$1" srec_cat -generate "$4" "$5" -repeat-string "tavorin interoperability " \
        -execution-start-address "$4" -header "$1" \
        -address-length="$2" -line-length="$3" -o "$1.src"
}
generate srec_cat-2 2 42 0x0000 0xC000
generate srec_cat-3 3 76 0x20000 0x38000
generate srec_cat-4 4 46 0x3000000 0x3010000
# At the limit: 4999 data records and the count record; over it: 5000 and the count.
generate srec_cat-at-limit 4 46 0x0 $((4999 * 16))
generate srec_cat-over-limit 4 46 0x0 $((5000 * 16))

# Scrambles a file: data records shuffled (seed given), the header in the
# middle of them, count and termination records last; CR LF or LF ends.
scramble() {  # scramble SRC SEED crlf|lf
    tr -d '\r' < "$1" | awk -v seed="$2" -v ends="$3" '
        /^S0/ { header[nh++] = $0; next }
        /^S[123]/ { data[nd++] = $0; next }
        { rest[nr++] = $0 }
        END {
            srand(seed)
            for (i = nd - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = data[i]; data[i] = data[j]; data[j] = t }
            eol = ends == "crlf" ? "\r\n" : "\n"
            for (i = 0; i < nd; i++) {
                if (i == int(nd / 2)) for (h = 0; h < nh; h++) printf "%s%s", header[h], eol
                printf "%s%s", data[i], eol
            }
            for (i = 0; i < nr; i++) printf "%s%s", rest[i], eol
        }'
}

seed=1
while read -r name; do
    ok=1
    ends=lf; [ $((seed % 2)) = 0 ] && ends=crlf
    scramble "$name.src" "$seed" "$ends" > "$name.s19"
    seed=$((seed + 1))
    mkdir "$name.out"
    (cd "$name.out" && bounded "../$name.s19" "${tavorin[@]}" "../$name.s19" > stdout 2> console)
    status=$?
    out="$name.out/~new.s19"
    if [ "$name" = srec_cat-over-limit ]; then
        [ $status = 2 ] || fail "status $status, expected 2"
        [ "$(cat "$name.out/console")" = $' ERROR: S-Record is too large\n\r' ] || fail "console: $(cat "$name.out/console")"
    else
        [ $status = 0 ] || fail "status $status: $(cat "$name.out/stdout" "$name.out/console")"
        srec_cmp "$name.src" "$out" > cmp.txt 2>&1 || fail "srec_cmp: $(cat cmp.txt)"
        srec_info "$out" > info.txt 2>&1 || fail "srec_info failed: $(cat info.txt)"
        grep -i warning info.txt && fail "srec_info warns"
        srec_cat "$out" -o /dev/null > read.txt 2>&1 || fail "srec_cat refuses it: $(cat read.txt)"
        [ -s read.txt ] && fail "srec_cat warns: $(cat read.txt)"
        grep -q '^S[28]' "$out" && fail "an S2 or S8 line remains"
        [ "$(head -n 1 "$out" | tr -d '\r')" = "$(grep '^S0' "$name.s19" | tr -d '\r')" ] || fail "the header line is not the input's"
        [ "$(wc -l < "$out")" = "$(wc -l < "$name.s19")" ] || fail "line count $(wc -l < "$out"), input $(wc -l < "$name.s19")"
    fi
    if [ $ok = 1 ]; then echo "ok $name ($(grep -c . "$name.s19") lines, $ends)"; passed=$((passed + 1)); fi
done < names
echo "$passed passed, $failed failed, of $wanted files"
[ "$failed" = 0 ] && [ "$passed" = "$wanted" ]
