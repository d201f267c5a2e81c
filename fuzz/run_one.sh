#!/usr/bin/env bash
# One fuzzer's run: the seeds are copied into a working corpus that grows
# from run to run, and a crash is kept beside it and fails the run.
#
#   run_one.sh FUZZER SEEDS CORPUS SECONDS [WORKERS]
set -uo pipefail
fuzzer=$1 seeds=$2 corpus=$3 seconds=$4 workers=${5:-1}
name=$(basename "$fuzzer")
findings=$(dirname "$corpus")/../findings
mkdir -p "$corpus" "$findings"
cp -n "$seeds"/* "$corpus"/ 2>/dev/null
logs=()
pids=()
for w in $(seq "$workers"); do
  log=$(dirname "$corpus")/$name.$w.log
  logs+=("$log")
  "$fuzzer" "$corpus" -max_total_time="$seconds" ${RUNS:+-runs=$RUNS} -print_final_stats=1 \
    -max_len="${MAX_LEN:-8192}" -artifact_prefix="$findings/$name-" >"$log" 2>&1 &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
execs=$(cat "${logs[@]}" | grep -o 'stat::number_of_executed_units: *[0-9]*' |
  awk '{s += $2} END {print s + 0}')
if [ $status -eq 0 ]; then
  echo "$name: $execs executions in $seconds s ($workers process(es)), no findings"
else
  echo "$name: FINDING after $execs executions"
  cat "${logs[@]}" | grep -m5 -E 'ERROR|SUMMARY|deadly'
fi
exit $status
