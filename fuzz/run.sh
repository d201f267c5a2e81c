#!/usr/bin/env bash
# Longer fuzzing runs than the fuzz preset's tests.
#
#   fuzz/run.sh [SECONDS] [TARGET...]       60 s each by default, every target
#
# Settings from the environment:
#   RUNS=N      stop each process after N executions instead (SECONDS 0: no time limit)
#   WORKERS=W   W processes per target on one shared corpus; their executions add up
#   MAX_LEN=L   the longest input tried (8192 by default)
#
# The corpus grows in build/fuzz/fuzz/corpus; a crash is kept in
# build/fuzz/findings and makes the script fail.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(template_expander uncrunch records key_decoder read_line ansi_screen account_lines)
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null || { echo "fuzz build failed"; exit 1; }
export ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1
failed=0
for t in "${targets[@]}"; do
  fuzz/run_one.sh build/fuzz/fuzz/"$t"_fuzz fuzz/corpus/"$t" build/fuzz/fuzz/corpus/"$t" \
    "$seconds" "${WORKERS:-1}" || failed=1
done
exit $failed
