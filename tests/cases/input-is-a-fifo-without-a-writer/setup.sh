# A FIFO that no process opens for writing: an open that waits for a writer
# never returns.
mkfifo pipe.s19
