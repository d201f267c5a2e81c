#!/usr/bin/env bash
# Prints every performance figure: the micro-benchmarks, the whole-run
# census benchmark, the cost of one small run, and the bytes tvxcfg sends
# to a terminal.
#
#   bench/run_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
echo "== machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "== micro-benchmarks"
if [ -x build/default/micro_bench ]; then
  build/default/micro_bench --benchmark_min_time=0.5
else
  echo "(Google Benchmark is not installed: apt-get install libbenchmark-dev)"
fi
echo "== whole runs, 100,000 and 1,000,000 users, as written and read back"
bench/census_run.sh build/default
echo "== one run on a 50-user board, against a static durable write"
bench/run_cost.sh build/default
echo "== a second run waiting for the board's lock, and the first"
bench/second_run.sh build/default
echo "== the charts of a year's history"
bench/chart_cost.sh build/default
echo "== the views of a screen: preview, page, picture"
bench/views_cost.sh build/default
echo "== tvxcfg on a terminal"
build/default/tests/unit_tests --gtest_filter='Configurator.SendsLittle' 2>&1 | grep '^bytes:'
build/default/esc_latency "$PWD/build/default/tvxcfg"
build/default/paste_cost "$PWD/build/default/tvxcfg"
