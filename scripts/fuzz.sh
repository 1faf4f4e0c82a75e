#!/usr/bin/env bash
# The fuzz campaign: builds the clang tree with libFuzzer (build/fuzz) and runs every fuzz target
# for a number of inputs, starting from its corpus (fuzz/corpus/NAME, copied so the corpus stays
# as it is). The test command runs only a smoke pass of the same targets. The last line is the
# verdict: "N passed, N failed", each target counting as one.
#   TESSEL_BUILD_JOBS   parallel build jobs (default: the number of cores)
#   TESSEL_FUZZ_BUILD   the build tree (default build/fuzz)
#   TESSEL_FUZZ_RUNS    inputs per target (default 20000)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh || exit 1

jobs=${TESSEL_BUILD_JOBS:-$(nproc)}
fbuild=${TESSEL_FUZZ_BUILD:-build/fuzz}
runs=${TESSEL_FUZZ_RUNS:-20000}

mkdir -p "$fbuild"
log="$fbuild/build.log"
echo "build: $fbuild with $jobs jobs (output in $log)"
if ! { CC=clang CXX=clang++ cmake -S . -B "$fbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_FUZZ=ON \
  -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF -DTESSEL_SANITIZE=ON && cmake --build "$fbuild" -j "$jobs"; } >"$log" 2>&1; then
  tail -80 "$log"
  echo "build of $fbuild failed; the whole output is in $log"
  echo "0 passed, 1 failed"
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
passed=0
failed=0
for f in "$fbuild"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null
  echo "fuzz: $name ($runs inputs)"
  if ! "$f" -runs="$runs" -max_len=4096 "$work" >"$work.log" 2>&1; then
    tail -50 "$work.log"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  rm -rf "$work" "$work.log"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
