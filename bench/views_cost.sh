#!/usr/bin/env bash
# What each view of a screen costs: tvxshow's terminal preview, page and
# picture of the sample screen (80x25) and of a sparse 64 MiB one, as the
# median wall time of 21 runs and the peak memory of one (bench/peak_memory).
#
#   bench/views_cost.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build/default}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$source_dir/tools/demo.sh" "$build/tvx" "$build/make_board" "$build/tvxshow" \
  "$source_dir/examples" "$work/board" >/dev/null 2>&1
cp "$work/board/SCREENS/TVX.ANS" "$work/small.ans"
: >"$work/big.ans"
truncate -s 64M "$work/big.ans"
median_ms() {  # COMMAND...: the median of 21 runs, in milliseconds
  for _ in $(seq 21); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | sort -n | sed -n 11p | awk '{ printf "%.1f", $1 / 1000 }'
}
printf '%-8s %-10s %10s %12s\n' view screen "median ms" "peak KiB"
for screen in small big; do
  for view in preview page picture; do
    case $view in
      preview) args=("$work/$screen.ans") ;;
      page) args=(--html "$work/$screen.ans" "$work/out.html") ;;
      picture) args=(--png "$work/$screen.ans" "$work/out.png") ;;
    esac
    ms=$(median_ms "$build/tvxshow" "${args[@]}")
    peak=$("$build/peak_memory" "$build/tvxshow" "${args[@]}" 2>/dev/null | awk '/^VmHWM/ { print $2 }')
    printf '%-8s %-10s %10s %12s\n' "$view" "$screen" "$ms" "$peak"
  done
done
