# 5000 records fill the tables; even a header after them does not fit.
awk 'BEGIN { print "S0030000FC"
             for (i = 0; i < 5000; i++) printf "S105%04XAABB%02X\n", i, 255 - (5 + int(i / 256) + i % 256 + 170 + 187) % 256
             print "S0050000414277"; print "S9030000FC" }' > input.s19
printf 'S0030000FC\r\n' > expected.s19
