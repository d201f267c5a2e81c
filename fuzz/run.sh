#!/usr/bin/env bash
# Runs each libFuzzer target from its seed corpus and prints the executions
# and findings of each.
#
#   fuzz/run.sh [SECONDS] [TARGET...]       60 s each by default, every target
#
# Settings from the environment:
#   RUNS=N      stop each process after N executions instead (SECONDS 0: no time limit)
#   WORKERS=W   W processes per target on one shared corpus; their executions add up
#   MAX_LEN=L   the longest input tried (8192 by default)
#
# Builds with the fuzz preset first. The corpus grows in build/fuzz/corpus;
# the seeds in fuzz/corpus stay as they are. A crash is kept as
# build/fuzz/findings/TARGET-crash-* and makes the script fail.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(template_expander uncrunch records key_decoder read_line)
workers=${WORKERS:-1}

cmake --workflow --preset fuzz >/dev/null || { echo "fuzz build failed"; exit 1; }
mkdir -p build/fuzz/findings
failed=0
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null
  start=$(date +%s)
  pids=()
  for w in $(seq "$workers"); do
    ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
      build/fuzz/fuzz/"$t"_fuzz "$corpus" -max_total_time="$seconds" ${RUNS:+-runs=$RUNS} \
      -print_final_stats=1 -max_len="${MAX_LEN:-8192}" \
      -artifact_prefix=build/fuzz/findings/"$t"- >build/fuzz/"$t.$w".log 2>&1 &
    pids+=($!)
  done
  status=0
  for p in "${pids[@]}"; do wait "$p" || status=1; done
  took=$(($(date +%s) - start))
  execs=$(cat build/fuzz/"$t".*.log | grep -o 'stat::number_of_executed_units: *[0-9]*' |
    awk '{s += $2} END {print s + 0}')
  if [ $status -eq 0 ]; then
    echo "$t: $execs executions in ${took} s ($workers process(es)), no findings"
  else
    echo "$t: FINDING after $execs executions (see build/fuzz/$t.*.log)"
    cat build/fuzz/"$t".*.log | grep -m5 -E 'ERROR|SUMMARY|deadly'
    failed=1
  fi
done
exit $failed
