# 3000 records already in order with CR LF ends: the output is the input's
# bytes, 132,000 of them, more than a pipe holds.
awk 'BEGIN { for (i = 0; i < 3000; i++) printf "S113%04X00112233445566778899AABBCCDDEEFF00\r\n", i * 16
             printf "S9030000FC\r\n" }' > input.s19
