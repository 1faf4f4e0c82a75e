#!/usr/bin/env bash
# Writes docs/COMMANDS.md, the scenario command reference, from tessel-host's own help, so that the
# two cannot drift; with --check it only says whether the file is current (exit 1 and a diff when
# not). Run it again after adding or describing a command.
#   bash scripts/commands-doc.sh [--check] [HOST]
# HOST is a built tessel-host; by default the one of build/asan or build/release, and when neither
# is built, build/release's is built first.
set -uo pipefail
cd "$(dirname "$0")/.."

check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
host=${1:-}
if [ -z "$host" ]; then
  for h in build/asan/host/tessel-host build/release/host/tessel-host; do
    [ -x "$h" ] && host=$h && break
  done
fi
if [ -z "$host" ]; then
  build=${TESSEL_RELEASE_BUILD:-build/release}
  mkdir -p "$build"
  echo "building $build/host/tessel-host (output in $build/build.log)" >&2
  if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF -DTESSEL_BENCH=OFF &&
    cmake --build "$build" -j "${TESSEL_BUILD_JOBS:-$(nproc)}" --target tessel-host; } >"$build/build.log" 2>&1; then
    tail -40 "$build/build.log" >&2
    exit 2
  fi
  host=$build/host/tessel-host
fi

doc=docs/COMMANDS.md
generate() {
  local overview
  overview=$("$host" help) || return 1
  echo "# tessel-host commands"
  echo
  echo "Made from the host's own help by \`bash scripts/commands-doc.sh\` (the test suite checks that it"
  echo "is current); change the help texts in host/ and run the script again rather than editing this"
  echo "file. How a scenario is written: [SCENARIOS.md](SCENARIOS.md)."
  echo
  echo "## tessel-host help"
  echo
  echo '```'
  echo "$overview"
  echo '```'
  echo
  echo "## tessel-host help names"
  echo
  echo '```'
  "$host" help names || return 1
  echo '```'
  echo
  echo "## Each command (tessel-host help COMMAND)"
  # The usage lines of the overview are indented by two blanks, their summaries by six; the help of
  # each command starts with its "usage: NAME" line. One run of the host tells them all.
  local names
  names=$(sed -n -E 's/^  ([a-z][a-z0-9-]*).*/\1/p' <<<"$overview")
  # shellcheck disable=SC2086
  "$host" help $names | awk '
    /^usage: / { if (open) print "```"; split($0, w, " "); print ""; print "### " w[2]; print ""; print "```"; open = 1 }
    { print }
    END { if (open) print "```" }' || return 1
}

made=$(generate) || {
  echo "$host help failed" >&2
  exit 2
}
if $check; then
  if ! diff -u "$doc" - <<<"$made"; then
    echo "$doc is not what '$host help' says: run bash scripts/commands-doc.sh" >&2
    exit 1
  fi
  exit 0
fi
mkdir -p docs
printf '%s\n' "$made" >"$doc"
echo "wrote $doc"
