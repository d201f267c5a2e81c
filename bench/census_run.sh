#!/usr/bin/env bash
# Whole-run benchmark of tvx against reading the same files with cat.
#
#   bench/census_run.sh [BUILD_DIR] [USERS]        RUNS=41 pairs by default
#
# Builds a board of USERS users (100000 by default, 239 MB) with make_board,
# drops it from the page cache and reads it back in, as a list is cached
# once read from disk (in large folios, not the small pages that make_board's
# writes leave), then times RUNS pairs of runs, a tvx run and
# `cat USER.LST TVXFRAME.ANS > /dev/null`, interleaved so that drift of the
# machine hits both alike, and prints the medians and their ratio. Then
# tvx's peak RSS on a 10-user board and on the large one (/usr/bin/time).
set -euo pipefail
build=${1:-build/default}
users=${2:-100000}
runs=${RUNS:-41}
here=$(cd "$(dirname "$0")/.." && pwd)
tvx=$(realpath "$build/tvx")
make_board=$(realpath "$build/make_board")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for board in big small; do
  n=$users
  [ $board = small ] && n=10
  "$make_board" "$work/$board" --users "$n" --seed 1 --template "$here/examples/TVXFRAME.ANS" >/dev/null
done
list="$work/big/DATA/USER.LST"
frame="$work/big/SCREENS/TVXFRAME.ANS"
echo "board: $users users, USER.LST $(stat -c %s "$list") bytes"
# Written back first: only clean pages can be dropped. AS_WRITTEN=1 keeps
# the pages make_board's writes left, to see that case too.
if [ -z "${AS_WRITTEN:-}" ]; then
  for f in "$list" "$frame"; do sync "$f"; dd if="$f" iflag=nocache count=0 status=none; done
fi
cat "$list" "$frame" >/dev/null  # back into the page cache, read as from disk

cd "$work/big"
export BBSDIR="$work/big/"
now() { date +%s%N; }
tvx_times=()
cat_times=()
for _ in $(seq "$runs"); do
  t0=$(now); "$tvx" >/dev/null 2>&1 </dev/null; t1=$(now)
  cat "$list" "$frame" >/dev/null; t2=$(now)
  tvx_times+=($(( (t1 - t0) / 1000 )))
  cat_times+=($(( (t2 - t1) / 1000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
tvx_us=$(median "${tvx_times[@]}")
cat_us=$(median "${cat_times[@]}")
awk -v t="$tvx_us" -v c="$cat_us" -v n="$runs" \
  'BEGIN {printf "median of %d interleaved runs: tvx %.2f ms, cat %.2f ms, ratio %.3f\n", n, t/1000, c/1000, t/c}'

rss() { (cd "$1" && BBSDIR="$1/" /usr/bin/time -f %M "$tvx" 2>&1 >/dev/null </dev/null | tail -1); }
small_rss=$(rss "$work/small")
big_rss=$(rss "$work/big")
echo "peak RSS: 10 users ${small_rss} KiB, $users users ${big_rss} KiB, growth $((big_rss - small_rss)) KiB"
