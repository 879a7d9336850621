#!/usr/bin/env bash
# The manual page renders without a single warning, with both formatters.
#   man_lint.sh PAGE
# Without mandoc or groff it is skipped (status 77) or, with
# TAVORIN_TOOLS_REQUIRED set, fails (tests/tools.sh's need_tools).
set -u
page=$1
# shellcheck source=tests/tools.sh
. "$(dirname "$0")/tools.sh"
need_tools doc/manual-page-lints-clean
lint=$(mandoc -T lint -W all "$page" 2>&1)
[ -z "$lint" ] || { echo "FAIL: mandoc -T lint:"; echo "$lint"; exit 1; }
warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff -ww:"; echo "$warnings"; exit 1; }
echo "ok manual page"
