#!/usr/bin/env bash
# The README's chart is what the charts make of the demo board's history:
# the demo's board with a history of 60 days of hourly runs (make_board
# --history), drawn by draw_chart as tvx draws TVX_CHART, must give
# docs/sample-chart.svg byte for byte. Made anew, after a change to the
# chart, with the same two steps.
#
#   sample_chart_test.sh MAKE_BOARD DRAW_CHART SOURCE_DIR
set -uo pipefail
if [ -n "${TVX_EMULATOR:-}" ]; then
  echo "skipped: cross build, whose programs need $TVX_EMULATOR to start"
  exit 77
fi
make_board=$(realpath "$1") draw_chart=$(realpath "$2") source=$(realpath "$3")
source "$(dirname "$0")/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_board" "$work/board" --users 40 --seed 7 --history 60 >/dev/null
"$draw_chart" "$work/board/HISTORY.CSV" 609 >"$work/chart.svg"
check "draw_chart draws the demo's history" test -s "$work/chart.svg"
check "docs/sample-chart.svg is the demo's history, as the chart draws it" \
  cmp -s "$work/chart.svg" "$source/docs/sample-chart.svg"
check "the README shows docs/sample-chart.svg" grep -q '](docs/sample-chart.svg)' "$source/README.md"
summary
