#!/usr/bin/env bash
# The whole benchmark: speed against cat and the peers, fixed memory, and a
# cost that grows no faster than the file.
#   bash bench/run.sh [ROUNDS]
set -eu
here=$(dirname "$0")
bash "$here/speed.sh" "${1:-101}"
echo
bash "$here/memory.sh"
echo
bash "$here/linear.sh"
