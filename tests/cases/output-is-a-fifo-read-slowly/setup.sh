# ~new.s19 is a FIFO whose reader opens it before the run (for reading and
# writing, which does not wait) and starts reading only after a pause: the
# run fills the pipe, and its writes must wait for room instead of failing.
# The reader takes the output's bytes, as many as the input has.
mkfifo '~new.s19'
size=$(wc -c < input.s19)
sh -c 'exec 3<>"~new.s19"; sleep 1; timeout 30 head -c "$1" <&3 > /dev/null' - "$size" < /dev/null > /dev/null 2>&1 &
reader=$!
for i in $(seq 100); do
    [ -e "/proc/$reader/fd/3" ] && break
    sleep 0.05
done
