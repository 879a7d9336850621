#!/usr/bin/env bash
# The C++ sources are laid out as .clang-format describes them.
#   format.sh SOURCE_DIR
# Without clang-format it is skipped (status 77) or, with
# TAVORIN_TOOLS_REQUIRED set, fails (tests/tools.sh's need_tools).
set -u
source=$1
# shellcheck source=tests/tools.sh
. "$(dirname "$0")/tools.sh"
need_tools format/clang-format
cd "$source" || exit 1
# clang-format must complain of a file laid out otherwise, or its silence
# below means nothing.
faulty=$(mktemp -d)
trap 'rm -rf "$faulty"' EXIT
cp .clang-format "$faulty/"
printf 'int  f( int x ){return x;}\n' > "$faulty/faulty.cpp"
if clang-format --dry-run -Werror "$faulty/faulty.cpp" > /dev/null 2>&1; then
    echo "FAIL: clang-format finds nothing to change in a misformatted file"
    exit 1
fi
files=$(ls src/*.cpp src/*.h src/check/*.cpp src/check/*.h fuzz/*.cpp tests/*.cpp tests/firmware/*.cpp bench/*.cpp 2>/dev/null)
[ -n "$files" ] || { echo "FAIL: no sources found in $source"; exit 1; }
# shellcheck disable=SC2086
out=$(clang-format --dry-run -Werror $files 2>&1) || { echo "FAIL: clang-format would change:"; echo "$out" | head -n 40; exit 1; }
echo "ok: $(echo "$files" | wc -l) files as .clang-format lays them out"
