#!/usr/bin/env bash
# Checks the formatting (.clang-format) of what the working tree changes against a base: the lines
# of C and C++ files added or changed since the base, never the rest of a file, so that the tree is
# not reformatted as a whole. Prints the formatting diff and fails when a changed line is off.
# usage: check-format.sh [BASE [REPO]]   (BASE: the merge base of HEAD and main by default; REPO:
# this repository by default)
set -uo pipefail
cd "${2:-$(dirname "$0")/..}" || exit 2

pick() {  # the first of the commands that is on the PATH
  local c
  for c in "$@"; do
    command -v "$c" >/dev/null 2>&1 && { echo "$c"; return 0; }
  done
  return 1
}
format="$(pick clang-format-14 clang-format)" || { echo "check-format: clang-format is not installed" >&2; exit 2; }
git_format="$(pick git-clang-format-14 git-clang-format)" || {
  echo "check-format: git-clang-format is not installed" >&2
  exit 2
}

if [[ -n "${1:-}" ]]; then
  base="$1"
else
  base=""
  for branch in main origin/main; do
    git rev-parse -q --verify "$branch^{commit}" >/dev/null && { base="$(git merge-base HEAD "$branch")" && break; }
  done
  # A clone of one commit alone (no main to compare with) has no changed lines to check.
  [[ -n "$base" ]] || { echo "format: no main branch to compare with, nothing checked (give a base to check)"; exit 0; }
fi

out="$("$git_format" --binary "$(command -v "$format")" --extensions c,h,cc,cpp,hpp --diff "$base" -- 2>&1)"
rc=$?
# Some versions exit with 0 whatever the diff: a diff in the output is what tells.
[[ $rc -eq 0 && "$out" == *"diff --git"* ]] && rc=1
case "$rc" in
  0) echo "format: the lines changed since ${base:0:12} are formatted" ;;
  1)
    echo "$out"
    echo "format: lines changed since ${base:0:12} are not formatted (.clang-format); the diff above mends them"
    ;;
  *)
    echo "$out" >&2
    echo "check-format: $git_format failed" >&2
    ;;
esac
exit "$rc"
