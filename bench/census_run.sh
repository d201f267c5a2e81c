#!/usr/bin/env bash
# Whole-run benchmark of tvx against reading the same files with cat, and
# against the floor of its census (bench/census_floor: the same reads of
# each record in the same windows, and the same durable writes), in both
# states a board leaves its user list in:
# - as written: the list just written record by record, as board software
#   adds and rewrites users; its page cache is small pages;
# - read back: the list dropped from the page cache (POSIX_FADV_DONTNEED,
#   after a sync) and read in again by one sequential read, as after an
#   eviction or a reboot; the page cache then holds it in large folios.
# Each state is checked before it is timed: how much of the list is
# resident, and how much a mapping can take by PMD (2 MiB at a time).
#
#   bench/census_run.sh [BUILD_DIR]        RUNS=31 pairs, USERS="100000 1000000"
#
# TVX=PROGRAM times another build of tvx against the same floor.
#
# Prints, for each size and state, the medians of RUNS interleaved pairs and
# the median of their ratios: a tvx run against `cat USER.LST TVXFRAME.ANS >
# /dev/null`; against the floor; and, with TVX_JSON set, against the floor
# with its second durable write. Then tvx's own memory at its exit on a
# 50-user board and on each large one: peak resident size (VmHWM),
# anonymous and file pages.
set -euo pipefail
build=$(realpath "${1:-build/default}")
runs=${RUNS:-31}
sizes=${USERS:-100000 1000000}
here=$(cd "$(dirname "$0")/.." && pwd)
tvx=$(realpath "${TVX:-$build/tvx}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

board() {  # DIR USERS
  "$build/make_board" "$1" --users "$2" --seed 1 --template "$here/examples/TVXFRAME.ANS" >/dev/null
}
state() { "$build/page_state" "$1"; }
memory() {  # BOARD
  (cd "$1" && BBSDIR="$1/" "$build/peak_memory" "$tvx" </dev/null 2>/dev/null | tr -s ' ' | tr '\n' ' ')
}
timed() (  # BOARD
  floor=("$build/census_floor" DATA/USER.LST SCREENS/TVXFRAME.ANS SCREENS/FLOOR.ANS)
  cd "$1"
  echo "  against cat:           $(BBSDIR="$1/" "$build/interleave" "$runs" "$tvx" -- cat \
    DATA/USER.LST SCREENS/TVXFRAME.ANS)"
  echo "  against the floor:     $(BBSDIR="$1/" "$build/interleave" "$runs" "$tvx" -- "${floor[@]}")"
  echo "  TVX_JSON, both writes: $(BBSDIR="$1/" TVX_JSON="$1/stats.json" "$build/interleave" \
    "$runs" "$tvx" -- "${floor[@]}" "$1/floor.json")"
)

board "$work/small" 50
echo "50 users: $(memory "$work/small")"
for users in $sizes; do
  dir=$work/board$users
  board "$dir" "$users"
  list=$dir/DATA/USER.LST
  echo "== $users users, USER.LST $(stat -c %s "$list") bytes"
  echo "as written:  $(state "$list")"
  timed "$dir"
  sync "$list"
  dd if="$list" iflag=nocache count=0 status=none  # POSIX_FADV_DONTNEED on all of it
  echo "dropped:     $(state "$list")"
  cat "$list" >/dev/null
  echo "read back:   $(state "$list")"
  timed "$dir"
  echo "  memory: $(memory "$dir")"
  rm -rf "$dir"
done
