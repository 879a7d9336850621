#!/usr/bin/env bash
# The manual pages render without a single warning, with both formatters.
#   man_lint.sh PAGE...
# Without mandoc or groff it is skipped (status 77) or, with
# TAVORIN_TOOLS_REQUIRED set, fails (tests/tools.sh's need_tools).
set -u
# shellcheck source=tests/tools.sh
. "$(dirname "$0")/tools.sh"
need_tools doc/manual-page-lints-clean
# Each formatter must complain of a page with a fault (an unknown macro), or
# its silence below means nothing.
faulty=$(mktemp)
trap 'rm -f "$faulty"' EXIT
printf '.TH T 1\n.SH NAME\nt\n.NOSUCHMACRO x\n' > "$faulty"
[ -n "$(mandoc -T lint -W all "$faulty" 2>&1)" ] || { echo "FAIL: mandoc -T lint finds nothing in a faulty page"; exit 1; }
[ -n "$(groff -ww -z -man -Tutf8 "$faulty" 2>&1)" ] || { echo "FAIL: groff -ww finds nothing in a faulty page"; exit 1; }
for page in "$@"; do
    lint=$(mandoc -T lint -W all "$page" 2>&1)
    [ -z "$lint" ] || { echo "FAIL: mandoc -T lint of $page:"; echo "$lint"; exit 1; }
    warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] || { echo "FAIL: groff -ww of $page:"; echo "$warnings"; exit 1; }
done
echo "ok manual pages: $*"
