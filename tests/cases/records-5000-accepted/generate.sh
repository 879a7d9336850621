# 5000 S1 records at descending addresses, then the termination record.
awk 'function line(a) { return sprintf("S105%04XAABB%02X", a, 255 - (5 + int(a / 256) + a % 256 + 170 + 187) % 256) }
     BEGIN { for (i = 4999; i >= 0; i--) print line(i) > "input.s19"
             for (i = 0; i < 5000; i++) printf "%s\r\n", line(i) > "expected.s19"
             print "S9030000FC" > "input.s19"; printf "S9030000FC\r\n" > "expected.s19" }'
