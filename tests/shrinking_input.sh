#!/usr/bin/env bash
# An input that another process truncates while tavorin reads it must end in
# a read failure (status 1) or a rejection (status 2), never in a crash or a
# success that wrote something else than the whole input converted.  Each
# attempt truncates a large input to a page boundary while the scan is under
# way: at least one attempt must end in a failure or a rejection (a run that
# ends before its truncation proves nothing), and with MAPPED=1 (the input is
# mapped) at least one must hit the lost pages and report "Cannot read input
# file".
#   shrinking_input.sh MAPPED COMMAND...   (how to start tavorin: a path, or an emulator and a path)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
mapped=$1
shift
tavorin=("$@")
# qemu-user with pages larger than this machine's (QEMU_PAGESIZE) maps a file
# that it finds shorter than the mapping only up to the file's end, and a
# read past that end faults as SIGSEGV, where Linux raises SIGBUS on every
# page size: what is tested here is not emulated there.
host_page=$(getconf PAGESIZE 2>/dev/null || echo 4096)
if [ "$mapped" = 1 ] && [ "${QEMU_PAGESIZE:-0}" -gt "$host_page" ]; then
    echo "SKIP fault/shrinking-input: under qemu-user with $QEMU_PAGESIZE-byte pages, above this machine's $host_page, a read past the end of a file that shrank faults as SIGSEGV, not as the SIGBUS of Linux"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
yes S00600004844521B | head -n 12000000 > template.s19
echo S9030000FC >> template.s19
read_failures=0 rejections=0
for attempt in 1 2 3 4 5 6 7 8; do
    cp template.s19 in.s19
    rm -f '~new.s19'
    # In a subshell that becomes tavorin, so that $! is the run itself.
    (ulimit -f "$(bounded_kib "$(wc -c < in.s19)")" && exec "${tavorin[@]}" in.s19) > stdout 2> console &
    pid=$!
    sleep "0.0$((attempt * 2))"
    truncate -s $((4096 * 10000)) in.s19
    wait $pid
    status=$?
    case "$status:$(tr -d '\r\n' < stdout)$(tr -d '\r\n' < console)" in
        "1:Cannot read input file: in.s19") read_failures=$((read_failures + 1)) ;;
        "2: ERROR: Invalid S-Record Format.") rejections=$((rejections + 1)) ;;
        "0:")
            # The whole input, headers and termination alike, each line
            # ending in CR LF.
            if ! sed 's/$/\r/' template.s19 | cmp -s - '~new.s19'; then
                echo "FAIL: attempt $attempt succeeded (status 0) without the whole input converted in ~new.s19"
                exit 1
            fi
            echo "attempt $attempt: finished before the truncation (status 0)"
            ;;
        *) echo "FAIL: attempt $attempt ended with status $status: $(cat stdout console)"; exit 1 ;;
    esac
done
echo "read failures: $read_failures, rejections: $rejections, of 8 attempts"
if [ $((read_failures + rejections)) = 0 ]; then
    echo "FAIL: no attempt saw the truncation"
    exit 1
fi
if [ "$mapped" = 1 ] && [ "$read_failures" = 0 ]; then
    echo "FAIL: no attempt reported the lost pages"
    exit 1
fi
echo "ok shrinking input"
