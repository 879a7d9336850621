# ~new.s19 is a FIFO that no process opens for reading: an open that waits
# for a reader never returns.
mkfifo '~new.s19'
