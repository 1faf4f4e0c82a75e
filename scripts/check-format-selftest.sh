#!/usr/bin/env bash
# check-format.sh in a small repository: a branch whose changed lines are formatted passes, even
# beside lines of main that are not; a changed line that is not formatted fails and is shown.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(mktemp -d)"
trap 'rm -rf "$repo"' EXIT
git() { command git -C "$repo" -c user.name=selftest -c user.email=selftest@localhost "$@"; }
git init -q -b main
cp "$here/../.clang-format" "$repo/.clang-format"
printf 'int  Old( ) {return 1;}\n' > "$repo/old.cpp"
git add -A && git commit -q -m base
git checkout -q -b work

fail=0
expect() {  # expect RC TEXT
  out="$(bash "$here/check-format.sh" "" "$repo" 2>&1)"
  rc=$?
  if [[ $rc -ne $1 || "$out" != *"$2"* ]]; then
    echo "expected rc=$1 and \"$2\", got rc=$rc: $out"
    fail=1
  fi
}

expect 0 "formatted"
printf 'int New() { return 2; }\n' > "$repo/new.cpp"
printf '\nint Added() { return 3; }\n' >> "$repo/old.cpp"
git add -A && git commit -q -m formatted
expect 0 "are formatted"
printf 'int  Bad( ){ return 4; }\n' >> "$repo/new.cpp"
git add -A && git commit -q -m unformatted
expect 1 "+int Bad() { return 4; }"
exit "$fail"
