# A name of 700 stray continuation bytes (0x80), which are no character's:
# the message's pieces are cut among them, and every byte comes out once.
stray=$(head -c 700 /dev/zero | tr '\0' '\200')
printf '%s.s19\n' "$stray" > args
printf '\r\nCannot open input file: %s.s19' "$stray" > stdout
