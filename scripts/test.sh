#!/usr/bin/env bash
# Builds a tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite,
# then the fuzz targets for a bounded number of inputs. Does all its own set-up on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=$(nproc)
build=${TESSEL_TEST_BUILD:-build/asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON -DTESSEL_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 300)

# Fuzz targets: clang with libFuzzer, each run for a bounded number of inputs.
if ls fuzz/*.cpp >/dev/null 2>&1; then
  fbuild=${TESSEL_FUZZ_BUILD:-build/fuzz}
  CC=clang CXX=clang++ cmake -S . -B "$fbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_FUZZ=ON \
    -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF -DTESSEL_SANITIZE=ON >/dev/null
  cmake --build "$fbuild" -j "$jobs"
  runs=${TESSEL_FUZZ_RUNS:-20000}
  for f in "$fbuild"/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="$root/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    echo "fuzz: $name ($runs inputs)"
    "$f" -runs="$runs" -max_len=4096 "$work" >"$work.log" 2>&1 || { tail -50 "$work.log"; exit 1; }
    rm -rf "$work" "$work.log"
  done
fi
