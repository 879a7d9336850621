#!/usr/bin/env bash
# tavorin.html in headless Chromium (tests/page.mjs), on the case folders
# that are one input file converted as "tavorin input.s19": no arguments of
# their own, no set-up, no ~new.s19 before the run, no stream settings.
#   page.sh cases|keyboard PAGE OUT_DIR SOURCE_DIR
# Skipped without chromium or the page's npm packages (tests/tools.sh's
# need_tools), unless TAVORIN_TOOLS_REQUIRED is set.
set -u
mode=$1 page=$2 out=$3 source=$4
. "$source/tests/tools.sh"
need_tools "page/$mode"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cases=()
for dir in "$source"/tests/cases/*/; do
    name=$(basename "$dir")
    [ -f "$dir/input.s19" ] || [ -f "$dir/generate.sh" ] || continue
    for setting in args input-path setup.sh before.s19 streams file-size-limit needs-nonroot output-unchecked; do
        [ -e "$dir/$setting" ] && continue 2
    done
    cp -R "$dir" "$work/$name"
    if [ -f "$work/$name/generate.sh" ]; then
        (cd "$work/$name" && bash generate.sh) || { echo "FAIL $name: generate.sh failed"; exit 1; }
    fi
    [ -f "$work/$name/input.s19" ] && cases+=("$work/$name")
done
[ "$mode" = keyboard ] && cases=("$work/worked-example")
# The worked example last, so that the screenshots show it.
[ "$mode" = cases ] && cases+=("$work/worked-example")
exec node "$source/tests/page.mjs" "$mode" "$web_prefix/node_modules" "$page" "$out" "${cases[@]}"
