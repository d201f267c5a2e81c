#!/usr/bin/env bash
# What one run of tvx costs on a small board (50 users, names as spelled on
# disk), against the least a durable replacement of the screen takes
# (bench/durable_write, linked statically):
# - system calls, counted by strace: the whole process, and the program's
#   own, from its first call after the dynamic loader's and the C library's
#   start-up; and how many folder listings (getdents64) it made;
# - time, in RUNS interleaved pairs (bench/interleave): medians and the
#   median of the pairs' ratios.
#
#   bench/run_cost.sh [BUILD_DIR]        RUNS=101 pairs
set -euo pipefail
build=$(realpath "${1:-build/default}")
runs=${RUNS:-101}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_board" "$work/board" --users 50 --seed 1 >/dev/null
cd "$work/board"
export BBSDIR=$work/board/
"$build/tvx" >/dev/null

if command -v strace >/dev/null; then
  count() {  # LABEL FIRST COMMAND...: total calls, those from the call FIRST on, listings
    local label=$1 first=$2
    shift 2
    strace -o "$work/trace" "$@" >/dev/null
    local total own listings
    total=$(grep -cv '^+++' "$work/trace")
    own=$(sed -n "/$first/,\$p" "$work/trace" | grep -cv '^+++')
    listings=$(grep -c '^getdents64(' "$work/trace" || true)
    echo "$label: $total system calls, $own of them its own (after the C library's start-up)," \
      "$listings of getdents64 (a folder listing takes two, the last one empty)"
  }
  # The first call of each program's own: tvx checks its standard descriptors.
  count "tvx" '^fcntl(0, F_GETFD)' "$build/tvx"
  count "durable_write" '^openat(AT_FDCWD, "SCREENS' \
    "$build/durable_write" SCREENS/TVXFRAME.ANS SCREENS/COPY.ANS
else
  echo "strace is not installed: no counts of system calls"
fi

echo "time, $runs interleaved pairs: tvx, then durable_write"
"$build/interleave" "$runs" "$build/tvx" -- \
  "$build/durable_write" SCREENS/TVXFRAME.ANS SCREENS/COPY.ANS
