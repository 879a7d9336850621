# ~new.s19 is the null device, which another process holds locked: a device
# is shared by every process that writes to it, so the lock must not stop
# this run.  The holder lets go by itself.
ln -s /dev/null '~new.s19'
(flock --exclusive /dev/null sh -c 'touch locked; sleep 15' &) 2>/dev/null
for i in $(seq 100); do [ -e locked ] && break; sleep 0.05; done
rm -f locked
