#!/usr/bin/env bash
# Runs each libFuzzer target for a set time from its seed corpus and prints
# the executions and findings of each.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      (default: 60 s, every target)
#   RUNS=10000000 fuzz/run.sh 0 ...        (a number of executions instead)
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

cmake --workflow --preset fuzz >/dev/null || { echo "fuzz build failed"; exit 1; }
mkdir -p build/fuzz/findings
failed=0
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null
  log=build/fuzz/$t.log
  ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    build/fuzz/fuzz/"$t"_fuzz "$corpus" -max_total_time="$seconds" ${RUNS:+-runs=$RUNS} -print_final_stats=1 \
    -artifact_prefix=build/fuzz/findings/"$t"- -max_len=8192 >"$log" 2>&1
  status=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  if [ $status -eq 0 ]; then
    took=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
    echo "$t: ${execs:-?} executions (${took:-?} per second), no findings"
  else
    echo "$t: FINDING after ${execs:-?} executions (see $log)"
    grep -m5 -E 'ERROR|SUMMARY|deadly' "$log"
    failed=1
  fi
done
exit $failed
