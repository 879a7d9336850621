#!/usr/bin/env bash
# The WebAssembly build against the native one, side by side, on the
# benchmark inputs: the native release build, tavorin.wasm under node's WASI
# (the whole process, as from a shell, and the run alone in a started node),
# and tavorin.html in headless Chromium (the time the page shows in #status:
# the module started and the file converted, from the file's bytes in memory
# to ~new.s19 in memory); then one file of 200 MB of headers in the page.  Medians of ROUNDS interleaved rounds; prints a Markdown table.
#   bash bench/wasi.sh [ROUNDS]
. "$(dirname "$0")/common.sh"
rounds=${1:-21}
(cd "$top" && cmake --preset wasi >/dev/null && cmake --build --preset wasi -j "$jobs" >/dev/null)
cd "$work"
names=()
for name in $(input_names); do
    case $name in *-shuffled | s2-16-sorted) make_named_input "$name"; names+=("$name") ;; esac
done
# 200 MB of header records and a termination record.
yes S00F000068656164657220726563BE | head -n 6700000 > headers-200mb.s19
echo S9030000FC >> headers-200mb.s19
. "$top/tests/stages.sh"
wasm=$top/build-wasi/tavorin.wasm
node --no-warnings "$top/bench/wasi.mjs" "$web_prefix/node_modules" "$tavorin" "$wasm" \
    "$top/build-wasi/tavorin.html" "$rounds" "${names[@]}" > in-node-and-page
echo "| input | native ms | node WASI ms | node/native | run in node ms | run in page ms | page/native |"
echo "|---|---|---|---|---|---|---|"
for name in "${names[@]}"; do
    # Whole processes, side by side: the native build and node running the module.
    times=$("$runtime" "$rounds" -remove '~new.s19' native "$tavorin" "$name.s19" , \
        node node --no-warnings "$top/tests/wasi_run.mjs" "$wasm" "$name.s19")
    native=$(awk '$1 == "native" {print $2}' <<< "$times")
    node_ms=$(awk '$1 == "node" {print $2}' <<< "$times")
    read -r _ run page < <(grep "^$name " in-node-and-page)
    awk -v n="$name" -v a="$native" -v b="$node_ms" -v r="$run" -v p="$page" \
        'BEGIN { printf "| %s | %.2f | %.1f | %.0f | %.2f | %.2f | %.1f |\n", n, a, b, b / a, r, p, p / a }'
done
echo
grep '^headers-200mb' in-node-and-page
ls -l "$top/build-wasi/tavorin.html" "$wasm" | awk '{print $9 ": " $5 " bytes"}'
