#!/usr/bin/env bash
# Builds a tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite,
# then a smoke run of every fuzz target (its corpus and a few mutated inputs, in the same tree; the
# long libFuzzer campaign is scripts/fuzz.sh). Does all its own set-up on a fresh machine. Build
# output goes to a log file in the build tree and is shown only when the build fails; the tests'
# output goes to ctest.log there, and the terminal shows progress and every failure in full. The
# fuzz stage runs even when tests failed; the last line is the verdict over both stages:
# "N passed, N failed" (", N skipped" when tests skipped), each fuzz target counting as one.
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
ctest_log="$build/ctest.log"
echo "tests: $jobs at a time (output in $ctest_log)"
# ctest's status lines: "  12/345 Test  #12: name ......   Passed    0.12 sec". A failure is shown
# as it happens; on a terminal one line counts the tests done.
status_re='^ *[0-9]+/[0-9]+ Test +#[0-9]+: '
tty=false
[ -t 1 ] && tty=true
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 300) 2>&1 | tee "$ctest_log" | {
  done_count=0
  failed_count=0
  total=?
  while IFS= read -r line; do
    [[ $line =~ $status_re ]] || continue
    done_count=$((done_count + 1))
    [[ $line =~ ^\ *[0-9]+/([0-9]+)\  ]] && total=${BASH_REMATCH[1]}
    # A skipped test (an outside test set that is not there) is no failure.
    if [[ $line == *"***"* && $line != *"(Disabled)"* && $line != *"***Skipped"* ]]; then
      failed_count=$((failed_count + 1))
      $tty && printf '\r\033[K'
      echo "FAILED: ${line#"${line%%[! ]*}"}"
    fi
    if $tty; then
      printf '\r\033[Ktests: %d of %d done, %d failed' "$done_count" "$total" "$failed_count"
    elif [ $((done_count % 250)) -eq 0 ]; then
      echo "tests: $done_count of $total done, $failed_count failed"
    fi
  done
  $tty && printf '\n'
}
# Every failed test's whole output, from its status line to the next one.
awk -v re="$status_re" '
  $0 ~ re { show = ($0 ~ /\*\*\*/ && $0 !~ /\(Disabled\)/ && $0 !~ /\*\*\*Skipped/); if (show) print "=== " $0; next }
  /^[0-9]+% tests passed/ { show = 0 }
  /^ +Start +[0-9]+: / { next }
  show { print }
' "$ctest_log"
# ctest's summary: "NN% tests passed, F tests failed out of T"; skipped tests count among the passed.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -1)
if [ -n "$summary" ]; then
  echo "$summary"
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
else
  tail -20 "$ctest_log"
  failed=1
  total=1
fi
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$ctest_log" || true)
# Why tests skipped (an outside test set that is not there), once per reason.
grep -h "^outside test set '" "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
passed=$((total - failed - skipped))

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

echo "tests: $total run, $failed failed, $skipped skipped; fuzz targets: $fuzz_run run, $fuzz_failed failed"
verdict="$((passed + fuzz_passed)) passed, $((failed + fuzz_failed)) failed"
[ "$skipped" -gt 0 ] && verdict="$verdict, $skipped skipped"
echo "$verdict"
[ "$failed" -eq 0 ] && [ "$fuzz_failed" -eq 0 ]
