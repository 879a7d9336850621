#!/usr/bin/env bash
# One wine server for all the tests of the Windows build (CTest's fixture
# "wine", tests/CMakeLists.txt), in the prefix WINEPREFIX names:
#   wine_server.sh start WINE TAVORIN_EXE     makes the prefix and starts it
#   wine_server.sh stop                       stops it and every wine program
# Both may run again, any number of times (ctest --repeat, a run after one
# that was stopped half-way): start stops a server it finds first.
# Tests that start wine at the same moment otherwise race to start a server,
# and a loser exits 1 without running anything.  What wine starts holds no
# output of this script's: CTest waits until the test's output is closed.
set -u

# Stops the prefix's server and every wine program, if there is one, and
# waits until it has gone.
stop_server() {
    [ -d "$WINEPREFIX" ] || return 0
    wineserver -k > /dev/null 2>&1 < /dev/null
    timeout 60 wineserver -w > /dev/null 2>&1 < /dev/null ||
        { echo "FAIL: the wine server of $WINEPREFIX did not stop"; return 1; }
}

case ${1:-} in
    start)
        wine=$2 tavorin=$3
        [ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set"; exit 1; }
        # A server this prefix still has is one a run before left persistent
        # (stopped before its wine/stop, or the first round of a repeated
        # test): it never ends by itself, so `wineserver -w` below would
        # wait forever.  It goes first; no other test runs yet.
        stop_server || exit 1
        timeout 120 wineboot --init > /dev/null 2>&1 < /dev/null || true
        # The server wineboot started ends a few seconds after its programs.
        timeout 60 wineserver -w > /dev/null 2>&1 < /dev/null ||
            { echo "FAIL: the server wineboot started did not end"; exit 1; }
        wineserver -p > /dev/null 2>&1 < /dev/null || { echo "FAIL: wineserver -p"; exit 1; }
        # A freshly made prefix is slow to start its first programs.
        for i in 1 2 3 4; do timeout 120 "$wine" "$tavorin" > /dev/null 2>&1 < /dev/null & done
        wait
        echo "ok wine server in $WINEPREFIX"
        ;;
    stop)
        [ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set"; exit 1; }
        stop_server || exit 1
        echo "ok wine server stopped"
        ;;
    *)
        echo "usage: wine_server.sh start WINE TAVORIN_EXE | stop" >&2
        exit 2
        ;;
esac
