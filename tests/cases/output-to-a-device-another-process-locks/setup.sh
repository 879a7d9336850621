# ~new.s19 is the null device, which another process holds locked: a device
# is shared by every process that writes to it, so the lock must not stop
# this run.  The holder lets go by itself.
ln -s /dev/null '~new.s19'
flock --exclusive /dev/null sleep 5 < /dev/null > /dev/null 2>&1 &
# Until the device is locked, by that holder or by one an earlier run left.
for i in $(seq 100); do
    flock --shared --nonblock /dev/null true 2>/dev/null || break
    sleep 0.05
done
