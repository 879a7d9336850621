# A header, then 5001 S1 records: the 5001st does not fit the tables.
awk 'BEGIN { print "S0030000FC"
             for (i = 5000; i >= 0; i--) printf "S105%04XAABB%02X\n", i, 255 - (5 + int(i / 256) + i % 256 + 170 + 187) % 256
             print "S9030000FC" }' > input.s19
printf 'S0030000FC\r\n' > expected.s19
