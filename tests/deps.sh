#!/usr/bin/env bash
# The packages the test stages need (tests/stages.sh and tests/tools.sh list
# them): Debian's, and zig and the page's packages from npm.  As root it
# installs those that are missing (zig into /opt/tavorin-zig, the page's
# into /opt/tavorin-web); as anyone else it says what is missing and
# installs nothing.
#   deps.sh [--dry-run] [STAGE...]   (the stages named, or all; --dry-run:
#                                     install nothing, say what would be)
set -eu
cd "$(dirname "$0")/.."
. tests/stages.sh
dry_run=0
[ "${1:-}" = --dry-run ] && { dry_run=1; shift; }
[ $# -gt 0 ] || set -- $stage_names

need=$(missing_packages "$@")
[ -n "$need" ] || exit 0
# shellcheck disable=SC2086
if [ "$(id -u)" = 0 ]; then
    if [ $dry_run = 1 ]; then
        echo "deps: would install $(package_list $need)"
        exit 0
    fi
    echo "== installing $(package_list $need)"
    debian=$(debian_packages $need)
    if [ -n "$debian" ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=900 $debian >/dev/null
    fi
    # After Debian's: npm itself may have been among them.
    for prefix in "$zig_prefix" "$web_prefix"; do
        npm=$(npm_packages_into "$prefix" $need)
        [ -z "$npm" ] || npm install --prefix "$prefix" --ignore-scripts --no-audit --no-fund --loglevel=error $npm >/dev/null
    done
else
    echo "deps: missing (not root, so nothing is installed): $(package_list $need)"
fi
