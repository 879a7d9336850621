#!/usr/bin/env bash
# The packages the test stages need (tests/stages.sh lists them): Debian's,
# and zig and the web page's packages from npm.  As root it installs those
# that are missing (zig into /opt/tavorin-zig, the page's into
# /opt/tavorin-web); as anyone else it says what is missing and which stages
# of tests/all.sh, or which of their checks, that holds back, and installs
# nothing (all.sh then skips those stages, or only those checks).
#   deps.sh [--dry-run]      (--dry-run: install nothing, say what would be)
set -eu
cd "$(dirname "$0")/.."
. tests/stages.sh
load_test_hooks
dry_run=0
[ "${1:-}" = --dry-run ] && dry_run=1

need=$(missing_packages $stage_names)
[ -n "$need" ] || exit 0
# shellcheck disable=SC2086
if is_root; then
    if [ $dry_run = 1 ]; then
        echo "deps: would install $(package_list $need)"
        exit 0
    fi
    echo "== installing $(package_list $need)"
    debian=$(debian_packages $need) npm=$(npm_packages $need)
    if [ -n "$debian" ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $debian >/dev/null
    fi
    # After Debian's: npm itself may have been among them.
    for prefix in "$zig_prefix" "$web_prefix"; do
        npm=$(npm_packages_into "$prefix" $need)
        [ -z "$npm" ] || npm install --prefix "$prefix" --ignore-scripts --no-audit --no-fund --loglevel=error $npm >/dev/null
    done
else
    echo "deps: missing (not root, so nothing is installed): $(package_list $need)"
    for stage in $stage_names; do
        [ -n "$(stage_unfit "$stage")" ] && continue
        packages=$(missing_stage_packages "$stage")
        checks=$(missing_checks "$stage")
        [ -n "$checks" ] && checks="${checks// /, }: $(install_line $(missing_check_packages "$stage"))"
        if [ -n "$packages" ]; then
            echo "deps:   $stage needs: $(install_line $packages)${checks:+; and its checks $checks}"
        elif [ -n "$checks" ]; then
            echo "deps:   $stage runs, but without its checks $checks"
        fi
    done
    echo "deps: tests/all.sh skips the stages that need something, and runs those whose checks alone do without those checks; as root it installs everything and runs every stage and check"
fi
