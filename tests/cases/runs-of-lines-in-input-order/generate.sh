# 3000 records in ascending order, CR LF line ends, over 100 KB: S1, then S2
# (widened), then S3 records, which go out as read in long runs.  The runs
# break at a header between records (it goes to the top), at a line with a
# CR inside (dropped), at a line that ends in LF alone, at the S2 records;
# lines with blanks after them keep them, and a line in lower case is
# written as read.
awk 'function hex(v, w) { return sprintf("%0" w "X", v) }
     function record(type, addr, alen,   sum, line, i, b) {
         sum = 16 + alen + 1; line = ""
         for (i = alen - 1; i >= 0; i--) { b = int(addr / 256 ^ i) % 256; sum += b; line = line hex(b, 2) }
         for (i = 0; i < 16; i++) { b = (addr + i * 7) % 256; sum += b; line = line hex(b, 2) }
         return "S" type hex(16 + alen + 1, 2) line hex(255 - sum % 256, 2)
     }
     BEGIN {
         printf "S00E000062656E636820696E707574A1\r\n" > "input.s19"
         printf "S00E000062656E636820696E707574A1\r\n" > "expected.s19"
         printf "S0030000FC\r\n" > "expected.s19"
         for (i = 0; i < 3000; i++) {
             if (i < 1000) { in_line = record(1, i * 16, 2); out = in_line }
             else if (i < 1500) { in_line = record(2, 65536 + i * 16, 3); out = record(3, 65536 + i * 16, 4) }
             else { in_line = record(3, 16777216 + i * 16, 4); out = in_line }
             end = "\r\n"
             if (i == 400) printf "S0030000FC\r\n" > "input.s19"
             if (i == 700) { out = in_line; in_line = substr(in_line, 1, 6) "\r" substr(in_line, 7) }
             if (i == 2000) end = "\n"
             if (i == 1200) { in_line = in_line "  "; out = out "  " }
             if (i == 2500) { in_line = in_line "  "; out = in_line }
             if (i == 2800) { in_line = "S" tolower(substr(in_line, 2)); out = in_line }
             printf "%s%s", in_line, end > "input.s19"
             printf "%s\r\n", out > "expected.s19"
         }
         printf "S70500000000FA\r\n" > "input.s19"
         printf "S70500000000FA\r\n" > "expected.s19"
     }'
