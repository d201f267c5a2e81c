#!/usr/bin/env bash
# What a second run on the board, waiting for the board's lock, costs the
# first: the first run's time alone, and with a second started while it
# holds the lock (after its census has begun, on a board of USERS users so
# that it holds the lock long enough), in RUNS alternating rounds; the
# medians of each, and how long the second waited past the first's end
# (its pauses are 100 ms apart).
#
#   bench/second_run.sh [BUILD_DIR]        RUNS=21, USERS=1000000
set -euo pipefail
build=$(realpath "${1:-build/default}")
runs=${RUNS:-21}
users=${USERS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_board" "$work/board" --users "$users" --seed 1 >/dev/null
cd "$work/board"
export BBSDIR=$work/board/ TVX_JSON=$work/board/figures.json TVX_HISTORY=$work/board/history.csv
"$build/tvx" -q  # the screen and the files there, as on every hourly run
now() { date +%s%N; }
alone=() together=() late=()
for _ in $(seq "$runs"); do
  start=$(now); "$build/tvx" -q; end=$(now)
  alone+=($(((end - start) / 1000)))
  start=$(now)
  "$build/tvx" -q &
  first=$!
  sleep 0.01
  "$build/tvx" -q &
  second=$!
  wait "$first"; end=$(now)
  wait "$second"; done_at=$(now)
  together+=($(((end - start) / 1000)))
  late+=($(((done_at - end) / 1000)))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
echo "first run alone: $(median "${alone[@]}") us; with a second waiting: $(median "${together[@]}") us" \
  "(medians of $runs, $users users)"
echo "the second ended $(median "${late[@]}") us after the first"
