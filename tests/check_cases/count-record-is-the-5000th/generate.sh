# 4999 S2 records of 16 bytes, an S5 count record, one more S2 record
# and an S9: the S5 is the 5000th record stored, the last S2 the 5001st.
awk 'function rec(type, hex,   i, sum) {
         sum = 0
         for (i = 1; i < length(hex); i += 2) sum += hexval[substr(hex, i, 2)]
         printf "S%s%s%02X\n", type, hex, 255 - sum % 256
     }
     BEGIN {
         for (i = 0; i < 256; i++) hexval[sprintf("%02X", i)] = i
         print "S00600004844521B"
         for (r = 0; r < 4999; r++) rec(2, sprintf("14%06XA5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5", r * 16))
         rec(5, "031387"); rec(2, sprintf("14%06XA5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5", 4999 * 16))
         print "S9030000FC"
     }' > input.s19
