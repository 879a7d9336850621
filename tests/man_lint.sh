#!/usr/bin/env bash
# The manual page renders without a single warning, with both formatters.
#   man_lint.sh PAGE
set -u
page=$1
for tool in mandoc groff; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (tests/deps.sh installs it)"; exit 1; }
done
lint=$(mandoc -T lint -W all "$page" 2>&1)
[ -z "$lint" ] || { echo "FAIL: mandoc -T lint:"; echo "$lint"; exit 1; }
warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff -ww:"; echo "$warnings"; exit 1; }
echo "ok manual page"
