#!/usr/bin/env bash
# One wine server for all the tests of the Windows build (CTest's fixture
# "wine", tests/CMakeLists.txt), in the prefix WINEPREFIX names:
#   wine_server.sh start WINE TAVORIN_EXE     makes the prefix and starts it
#   wine_server.sh stop                       stops it and every wine program
# Tests that start wine at the same moment otherwise race to start a server,
# and a loser exits 1 without running anything.  What wine starts holds no
# output of this script's: CTest waits until the test's output is closed.
set -u
case ${1:-} in
    start)
        wine=$2 tavorin=$3
        [ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set"; exit 1; }
        wineboot --init > /dev/null 2>&1 < /dev/null || true
        wineserver -w
        wineserver -p > /dev/null 2>&1 < /dev/null || { echo "FAIL: wineserver -p"; exit 1; }
        # A freshly made prefix is slow to start its first programs.
        for i in 1 2 3 4; do "$wine" "$tavorin" > /dev/null 2>&1 < /dev/null & done
        wait
        echo "ok wine server in $WINEPREFIX"
        ;;
    stop)
        wineserver -k 2>/dev/null || true
        echo "ok wine server stopped"
        ;;
    *)
        echo "usage: wine_server.sh start WINE TAVORIN_EXE | stop" >&2
        exit 2
        ;;
esac
