#!/usr/bin/env bash
# Runs the whole suite three times over while every processor is kept busy,
# to show that no test depends on the machine's speed.
#
#   tools/load_test.sh [BUILD_DIR]       build/default by default
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
loops=()
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  loops+=($!)
done
trap 'kill "${loops[@]}" 2>/dev/null' EXIT
echo "$(nproc) busy loops running"
start=$(date +%s)
ctest --test-dir "$build" --output-on-failure --repeat until-fail:3 -j"$(nproc)"
status=$?
echo "under load: status $status after $(($(date +%s) - start)) s"
exit $status
