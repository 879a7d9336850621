#!/usr/bin/env bash
# The Debian packages the test stages need (tests/stages.sh lists them).  As
# root it installs those that are missing; as anyone else it says what is
# missing and which stages of tests/all.sh that holds back, and installs
# nothing (all.sh then skips those stages, or only their package checks).
#   deps.sh [--dry-run]      (--dry-run: install nothing, say what would be)
set -eu
cd "$(dirname "$0")/.."
. tests/stages.sh
load_test_hooks
dry_run=0
[ "${1:-}" = --dry-run ] && dry_run=1

need=$(missing_packages $stage_names)
[ -n "$need" ] || exit 0
if is_root; then
    if [ $dry_run = 1 ]; then
        echo "deps: would install $need"
        exit 0
    fi
    echo "== installing $need"
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need >/dev/null
else
    echo "deps: missing (not root, so nothing is installed): $need"
    for stage in $stage_names; do
        packages=$(missing_packages "$stage")
        [ -z "$packages" ] || echo "deps:   $stage needs: apt-get install $packages"
    done
    echo "deps: tests/all.sh skips those stages (only their package checks, where only those checks' tools are missing); as root it installs them and runs every stage"
fi
