#!/usr/bin/env bash
# tavorin.html in headless Chromium or Firefox (tests/page.mjs), on the case
# folders that are one input file converted as "tavorin input.s19": no
# arguments of their own, no set-up, no ~new.s19 before the run, no stream
# settings.
#   page.sh chromium|firefox cases|keyboard|check PAGE OUT_DIR SOURCE_DIR
# Skipped without the browser or the page's npm packages (tests/tools.sh's
# need_tools), unless TAVORIN_TOOLS_REQUIRED is set.
set -u
browser=$1 mode=$2 page=$3 out=$4 source=$5
. "$source/tests/tools.sh"
if [ "$browser" = chromium ]; then need_tools "page/$mode"; else need_tools "page/$browser/$mode"; fi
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
[ "$mode" = check ] && cases=("$work/worked-example" "$work/lower-case-s")
if [ "$mode" = check ]; then
    # What this build's tavorin-check says of the worked example picked as
    # "my file.s19", run under node as the page runs it: the page's #check
    # must hold the same lines.
    mkdir "$work/checked"
    cp "$work/worked-example/input.s19" "$work/checked/my file.s19"
    (cd "$work/checked" && node "$source/tests/wasi_run.mjs" "$(dirname "$page")/tavorin-check.wasm" "my file.s19") \
        > "$work/check-expected.txt"
    [ -s "$work/check-expected.txt" ] || { echo "FAIL: tavorin-check.wasm said nothing of the worked example"; exit 1; }
    export TAVORIN_CHECK_EXPECTED=$work/check-expected.txt
fi
# The worked example last, so that the screenshots show it.
[ "$mode" = cases ] && cases+=("$work/worked-example")
TAVORIN_BROWSER=$browser exec node "$source/tests/page.mjs" "$mode" "$web_prefix/node_modules" "$page" "$out" "${cases[@]}"
