# Count records count toward tavorin's 5000 records, in two files of S2
# records of 16 bytes and an S9:
#   after-5000.s19  5000 records, then the S5 that srec_cat writes after
#                   them (5000 = 0x1388): the S5 is the 5001st record;
#   among-5000.s19  4999 records, an S5, one more record: the S5 is the
#                   5000th, the last record the 5001st.
for file in after-5000 among-5000; do
    awk -v file=$file 'function rec(type, hex,   i, sum) {
             sum = 0
             for (i = 1; i < length(hex); i += 2) sum += hexval[substr(hex, i, 2)]
             printf "S%s%s%02X\n", type, hex, 255 - sum % 256
         }
         function data(r) { rec(2, sprintf("14%06XA5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5", r * 16)) }
         BEGIN {
             for (i = 0; i < 256; i++) hexval[sprintf("%02X", i)] = i
             print "S00600004844521B"
             for (r = 0; r < 4999; r++) data(r)
             if (file == "after-5000") { data(4999); rec(5, "031388") }
             else { rec(5, "031387"); data(4999) }
             print "S9030000FC"
         }' > $file.s19
done
