#!/usr/bin/env bash
# The whole benchmark: speed against cat and the peers, then fixed memory.
#   bash bench/run.sh [ROUNDS]
set -eu
here=$(dirname "$0")
bash "$here/speed.sh" "${1:-101}"
echo
bash "$here/memory.sh"
