# What a run of the program under test may write is bounded, so that a
# runaway program fails its test instead of filling the disk (CTest's
# timeout bounds its time).  Sourced by the test scripts:
#   bounded INPUT COMMAND...
# runs COMMAND with no file it writes (~new.s19, standard output and error
# redirected to files) growing past four times INPUT's size and 1 MiB more:
# the output is about the input's size, and the 1 MiB leaves room for a
# coverage build's counts.  tavorin ignores SIGXFSZ, so a write past the
# limit fails (EFBIG) and the run reports it; a program that does not is
# ended by the signal.  Under wine the limit binds the Windows program too:
# wine writes its files in the program's own process, and ends it with
# SIGXFSZ at the limit (wine does not ignore the signal).  The wine server
# is not bound: the fixture wine/start starts it outside any limit, which a
# server needs, since it writes the prefix's registry.
bounded_kib() {  # bounded_kib BYTES: the limit, in KiB, for an input of BYTES
    echo $(($1 * 4 / 1024 + 1024))
}
bounded() {
    local kib
    kib=$(bounded_kib "$(wc -c < "$1")") || return 1
    shift
    (ulimit -f "$kib" && exec "$@")
}
