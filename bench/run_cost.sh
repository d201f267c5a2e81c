#!/usr/bin/env bash
# What one run of tvx costs on a small board (50 users, names as spelled on
# disk, the screen already there as on every hourly run), against the least
# a durable replacement of the screen takes (bench/durable_write, linked
# statically), in three rows:
# - root on a board another account owns (the tvx@ unit's way: the switch);
# - the board's own account;
# - root on root's own board.
# For each: system calls counted by strace, the whole process from its exec
# and the program's own (from its first call after the dynamic loader's and
# the C library's start-up), folder listings (getdents64, two a listing);
# and time in RUNS interleaved pairs (bench/interleave): the median of the
# pairs' ratios. Without root only the second row is measured.
#
#   bench/run_cost.sh [BUILD_DIR]        RUNS=101 pairs
set -euo pipefail
build=$(realpath "${1:-build/default}")
runs=${RUNS:-101}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
# Programs any account can run: the build tree may be private.
mkdir -m 0755 "$work/bin"
for p in tvx durable_write interleave; do install -m 0755 "$build/$p" "$work/bin/$p"; done
nobody=65534

board() {  # NAME OWNER: a board, run once so that its screen is there
  "$build/make_board" "$work/$1" --users 50 --seed 1 >/dev/null
  [ "$2" = root ] || chown -R "$2:$2" "$work/$1"
  (cd "$work/$1" && BBSDIR=$work/$1/ "$work/bin/tvx" -q)
}

count() {  # LABEL AS BOARD: calls from tvx's exec, its own, listings
  local label=$1 as=$2 dir=$work/$3 trace=$work/trace
  local prefix=()
  [ "$as" = root ] || prefix=(setpriv --reuid="$as" --regid="$as" --clear-groups)
  rm -f "$trace"
  (cd "$dir" && BBSDIR=$dir/ strace -f -o "$trace" "${prefix[@]}" "$work/bin/tvx" -q)
  local from_exec own listings
  from_exec=$(sed -n '/execve("[^"]*\/bin\/tvx"/,$p' "$trace" | grep -cv ' +++ \|^+++\|exited with')
  own=$(sed -n '/poll(\[{fd=0,/,$p' "$trace" | grep -cv ' +++ \|^+++\|exited with')
  listings=$(grep -c 'getdents64(' "$trace" || true)
  printf '%s: %s system calls (%s its own), %s of getdents64\n' "$label" "$from_exec" "$own" "$listings"
}

ratio() {  # LABEL AS BOARD: the median ratio tvx / durable_write
  local label=$1 as=$2 dir=$work/$3
  local prefix=()
  [ "$as" = root ] || prefix=(setpriv --reuid="$as" --regid="$as" --clear-groups)
  local line
  line=$(cd "$dir" && BBSDIR=$dir/ "${prefix[@]}" "$work/bin/interleave" "$runs" \
    "$work/bin/tvx" -q -- "$work/bin/durable_write" SCREENS/TVXFRAME.ANS SCREENS/COPY.ANS |
    tail -n 1)
  printf '%s: %s\n' "$label" "$line"
}

rows=()
if [ "$(id -u)" -eq 0 ]; then
  board account "$nobody"
  board own root
  rows=("root switching to the board's account|root|account"
    "the board's own account|$nobody|account"
    "root on root's own board|root|own")
else
  board account "$(id -u)"
  rows=("the board's own account|$(id -u)|account")
fi

if command -v strace >/dev/null; then
  for row in "${rows[@]}"; do IFS='|' read -r label as dir <<<"$row"; count "$label" "$as" "$dir"; done
  (cd "$work/own" 2>/dev/null || cd "$work/account"
   strace -o "$work/trace" "$work/bin/durable_write" SCREENS/TVXFRAME.ANS SCREENS/COPY.ANS
   echo "durable_write: $(grep -cv '^+++' "$work/trace") system calls")
else
  echo "strace is not installed: no counts of system calls"
fi
echo "time, $runs interleaved pairs against durable_write:"
for row in "${rows[@]}"; do IFS='|' read -r label as dir <<<"$row"; ratio "$label" "$as" "$dir"; done
