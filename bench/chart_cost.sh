#!/usr/bin/env bash
# What drawing the charts adds to a run: tvx on a 50-user board with a
# history of a year of hourly lines (make_board --history 365), with
# TVX_HISTORY alone against TVX_HISTORY with TVX_CHART and
# TVX_CHART_SCREEN, in RUNS interleaved pairs (bench/interleave); and the
# peak resident size of a charting run against a history of a year and of
# ten years.
#
#   bench/chart_cost.sh [BUILD_DIR]        RUNS=41 pairs
set -euo pipefail
build=$(realpath "${1:-build/default}")
runs=${RUNS:-41}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for years in 1 10; do
  "$build/make_board" "$work/board$years" --users 50 --seed 1 --history $((365 * years)) >/dev/null
done
cd "$work/board1"
export BBSDIR=$work/board1/
alone=(env TVX_HISTORY=HISTORY.CSV "$build/tvx" -q)
charts=(env TVX_HISTORY=HISTORY.CSV TVX_CHART=chart.svg TVX_CHART_SCREEN=SCREENS/CHART.ANS "$build/tvx" -q)
"${charts[@]}"
echo "a year of hourly lines ($(wc -l <HISTORY.CSV) lines), $runs interleaved pairs:"
echo "  charts / history alone: $("$build/interleave" "$runs" "${charts[@]}" -- "${alone[@]}" | tail -n 1)"
for years in 1 10; do
  cd "$work/board$years"
  peak=$(BBSDIR=$work/board$years/ TVX_HISTORY=HISTORY.CSV TVX_CHART=chart.svg \
    TVX_CHART_SCREEN=SCREENS/CHART.ANS "$build/peak_memory" "$build/tvx" -q 2>/dev/null | tr -s " \t\n" " " || true)
  echo "  $years year(s), $(wc -c <HISTORY.CSV) bytes of history: ${peak:-peak_memory not built}"
done
