#!/usr/bin/env bash
# Builds a tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite,
# then the fuzz targets for a bounded number of inputs. Does all its own set-up on a fresh machine.
# Build output goes to a log file in the build tree and is shown only when the build fails. The
# fuzz stage runs even when tests failed; the last line is the verdict over both stages:
# "N passed, N failed" (", N skipped" when tests skipped), each fuzz target counting as one.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
build=${TESSEL_TEST_BUILD:-build/asan}

# Builds tree $1 (configure arguments follow), logging to $1/build.log; on failure shows the log's end.
build_tree() {
  local tree=$1
  shift
  mkdir -p "$tree"
  local log="$tree/build.log"
  echo "build: $tree (output in $log)"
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
ctest_log="$build/ctest.log"
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 300) 2>&1 | tee "$ctest_log"
# ctest's summary: "NN% tests passed, F tests failed out of T"; skipped tests count among the passed.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -1)
if [ -n "$summary" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
else
  failed=1
  total=1
fi
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$ctest_log" || true)
# Why tests skipped (an outside test set that is not there), once per reason.
grep -h "^outside test set '" "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
passed=$((total - failed - skipped))

# Fuzz targets: clang with libFuzzer, each run for a bounded number of inputs.
fuzz_run=0
fuzz_passed=0
fuzz_failed=0
if ls fuzz/*.cpp >/dev/null 2>&1; then
  fbuild=${TESSEL_FUZZ_BUILD:-build/fuzz}
  if CC=clang CXX=clang++ build_tree "$fbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_FUZZ=ON \
    -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF -DTESSEL_SANITIZE=ON; then
    runs=${TESSEL_FUZZ_RUNS:-20000}
    for f in "$fbuild"/fuzz/fuzz_*; do
      [ -x "$f" ] || continue
      name=$(basename "$f")
      corpus="$root/fuzz/corpus/${name#fuzz_}"
      work=$(mktemp -d)
      [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null
      echo "fuzz: $name ($runs inputs)"
      fuzz_run=$((fuzz_run + 1))
      if ! "$f" -runs="$runs" -max_len=4096 "$work" >"$work.log" 2>&1; then
        tail -50 "$work.log"
        fuzz_failed=$((fuzz_failed + 1))
      else
        fuzz_passed=$((fuzz_passed + 1))
      fi
      rm -rf "$work" "$work.log"
    done
  else
    fuzz_failed=1
  fi
fi

echo "tests: $total run, $failed failed, $skipped skipped; fuzz targets: $fuzz_run run, $fuzz_failed failed"
verdict="$((passed + fuzz_passed)) passed, $((failed + fuzz_failed)) failed"
[ "$skipped" -gt 0 ] && verdict="$verdict, $skipped skipped"
echo "$verdict"
[ "$failed" -eq 0 ] && [ "$fuzz_failed" -eq 0 ]
