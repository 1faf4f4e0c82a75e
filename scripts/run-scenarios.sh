#!/usr/bin/env bash
# Builds a release tree and plays every bundled scenario through tessel-host, printing each
# transcript. Does all its own set-up on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${TESSEL_RELEASE_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

status=0
for scn in scenarios/*.scn; do
  [ -e "$scn" ] || continue
  echo "=== $scn"
  "$build/host/tessel-host" run "$scn" || status=1
done
exit $status
