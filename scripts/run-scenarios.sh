#!/usr/bin/env bash
# Builds a release tree and checks every bundled scenario through tessel-host: each transcript must
# match the scenario's .expected file. A scenario that differs prints its diff, one that cannot run
# prints why. Does all its own set-up on a fresh machine; build output goes to a log file in the
# build tree and is shown only when the build fails. The last line is the summary.
#   TESSEL_BUILD_JOBS      parallel build jobs (default: the number of cores)
#   TESSEL_RELEASE_BUILD   the build tree (default build/release)
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || exit 1

build=${TESSEL_RELEASE_BUILD:-build/release}
mkdir -p "$build"
log="$build/build.log"
echo "build: $build (output in $log)"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF &&
  cmake --build "$build" -j "${TESSEL_BUILD_JOBS:-$(nproc)}"; } >"$log" 2>&1; then
  tail -80 "$log"
  echo "build of $build failed; the whole output is in $log"
  exit 1
fi

checked=0
passed=0
failed=0
for scn in scenarios/*.scn; do
  [ -e "$scn" ] || continue
  checked=$((checked + 1))
  if out=$("$build/host/tessel-host" check "$scn" 2>&1); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "=== $scn"
    echo "$out"
  fi
done
echo "$checked scenarios checked, $passed passed, $failed failed"
[ "$failed" -eq 0 ]
