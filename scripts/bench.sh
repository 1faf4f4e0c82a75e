#!/usr/bin/env bash
# Builds the release tree (build/release) with the benchmark programs and runs every one of them.
# Each program prints the usual table and then its ratios: the module's median time against the
# floor measured in the same run, with the goal and whether it was reached. Arguments are passed
# to every program (for example --benchmark_format=json or --benchmark_repetitions=9).
# TESSEL_BUILD_JOBS sets the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${TESSEL_RELEASE_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCH=ON >/dev/null
cmake --build "$build" -j "${TESSEL_BUILD_JOBS:-$(nproc)}"

status=0
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  echo "=== $(basename "$program")"
  "$program" --benchmark_color=false "$@" || status=1
done
exit $status
