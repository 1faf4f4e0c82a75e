#!/usr/bin/env bash
# Builds a tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite,
# then a smoke run of every fuzz target (its corpus and a few mutated inputs, in the same tree; the
# long libFuzzer campaign is scripts/fuzz.sh). Does all its own set-up on a fresh machine. Build
# output goes to a log file in the build tree and is shown only when the build fails; the tests'
# output goes to ctest.log there, and the terminal shows progress and every failure in full. The
# fuzz stage runs even when tests failed; then every failure is named again ("failed: ..."), and
# the last line is the verdict over both stages: "N passed, N failed" (", N skipped" when tests
# skipped), each test case, scenario and check counting as one, and each fuzz target as one.
# The verdict over the tests is scripts/test-verdict.sh's, which reads it again from a tree.
#   TESSEL_BUILD_JOBS   parallel build and test jobs (default: the number of cores)
#   TESSEL_TEST_BUILD   the build tree (default build/asan)
#   TESSEL_FUZZ_SMOKE_RUNS   mutated inputs per fuzz target (default 300)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh || exit 1

jobs=${TESSEL_BUILD_JOBS:-$(nproc)}
build=${TESSEL_TEST_BUILD:-build/asan}

# Builds tree $1 (configure arguments follow), logging to $1/build.log; on failure shows the log's end.
build_tree() {
  local tree=$1
  shift
  mkdir -p "$tree"
  local log="$tree/build.log"
  echo "build: $tree with $jobs jobs (output in $log)"
  if ! { cmake -S . -B "$tree" -G Ninja "$@" && cmake --build "$tree" -j "$jobs"; } >"$log" 2>&1; then
    tail -80 "$log"
    echo "build of $tree failed; the whole output is in $log"
    return 1
  fi
}

build_tree "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON -DTESSEL_BENCH=ON || {
  echo "0 passed, 1 failed"
  exit 1
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The verdict over ctest's output, the suites' manifests and their result files.
. scripts/test-verdict.sh
verdict_load "$build"
# A suite that dies before writing its results must not be read from an earlier run's.
rm -rf "$build/test-results"

echo "tests: $jobs at a time (output in $ctest_log)"
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 300) 2>&1 | tee "$ctest_log" | verdict_follow
verdict_outputs
verdict_count

# Fuzz smoke: every target of the tree with its corpus and a fixed number of mutated inputs, as
# many at a time as the tests ran; each leaves its exit code beside its log.
fuzz_run=0
fuzz_passed=0
fuzz_failed=0
smoke_runs=${TESSEL_FUZZ_SMOKE_RUNS:-300}
smoke_one() {
  local f=$1 name corpus log
  name=$(basename "$f")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  log="$build/fuzz/$name.log"
  local args=(-runs="$smoke_runs" -max_len=4096 -max_total_time=20)
  [ -d "$corpus" ] && args+=("$corpus")
  "$f" "${args[@]}" >"$log" 2>&1
  echo $? >"$log.rc"
}
targets=()
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] && [ -f "$f" ] || continue
  targets+=("$f")
done
for f in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  smoke_one "$f" &
done
wait
for f in "${targets[@]}"; do
  name=$(basename "$f")
  log="$build/fuzz/$name.log"
  fuzz_run=$((fuzz_run + 1))
  if [ "$(cat "$log.rc" 2>/dev/null)" != 0 ]; then
    echo "FAILED: fuzz smoke $name (output in $log)"
    tail -50 "$log"
    fuzz_failed=$((fuzz_failed + 1))
  else
    fuzz_passed=$((fuzz_passed + 1))
  fi
done
echo "fuzz smoke: $fuzz_run targets, $smoke_runs mutated inputs each beside the corpus"

verdict_print "$fuzz_run" "$fuzz_failed"
