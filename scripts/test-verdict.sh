#!/usr/bin/env bash
# The verdict of scripts/test.sh over a tree where ctest has run: its output (ctest.log), the suites'
# manifests (gtest-suites/*.txt) and their JSON result files. Sourced by test.sh, which calls
# verdict_load before ctest, verdict_follow on ctest's output as it comes, then verdict_outputs,
# verdict_count and, after the fuzz stage, verdict_print with the fuzz counts.
# Run on its own it reads a tree's ctest.log as test.sh reads ctest's output and prints the same
# lines, the fuzz counts given (none by default); the exit code is test.sh's:
#   bash scripts/test-verdict.sh BUILD-DIR [FUZZ-TARGETS-RUN FUZZ-TARGETS-FAILED]

# ctest's status lines: "  12/345 Test  #12: name ......   Passed    0.12 sec".
status_re='^ *[0-9]+/[0-9]+ Test +#[0-9]+: ([^ ]+) '
# A status line that is not a pass; a skipped entry (an outside test set that is not there) is none.
is_failure() { [[ $1 == *"***"* && $1 != *"(Disabled)"* && $1 != *"***Skipped"* ]]; }

# The unit tests run as one CTest entry per Google Test suite (cmake/GtestSuites.cmake), each
# writing its cases' results to a JSON file; gtest-suites/ in the tree lists the entries with
# their result files and number of cases. The verdict counts test cases, and every other entry
# (scenarios, the boundary and format checks) as one.
verdict_load() {
  verdict_build=$1
  ctest_log="$verdict_build/ctest.log"
  declare -gA suite_json=() suite_cases=()
  local manifest entry json cases
  for manifest in "$verdict_build"/gtest-suites/*.txt; do
    [ -f "$manifest" ] || continue
    while IFS=$'\t' read -r entry json cases; do
      suite_json[$entry]=$json
      suite_cases[$entry]=$cases
    done <"$manifest"
  done
}

# "FILE<tab>passed|failed|skipped<tab>SUITE.CASE" for each case of the JSON result files given
# (Google Test writes one field a line, a case's fields indented by ten; a failed case has
# "failures").
json_cases() {
  awk '
    function flush() {
      if (name != "") printf "%s\t%s\t%s.%s\n", file, (failed ? "failed" : result == "COMPLETED" ? "passed" : "skipped"), suite, name
      name = ""
    }
    function value() { v = $0; sub(/^ *"[a-z_]+": "/, "", v); sub(/",?$/, "", v); gsub(/\\\//, "/", v); return v }
    FNR == 1 { flush(); file = FILENAME }
    /^          "name": "/ { flush(); name = value(); failed = 0; result = ""; suite = "" }
    /^          "result": "/ { result = value() }
    /^          "classname": "/ { suite = value() }
    /^          "failures": \[/ { failed = 1 }
    END { flush() }
  ' "$@"
}

# Reads ctest's output: a failure is shown as it happens (a suite's by its failed cases); on a
# terminal one line counts the entries done.
verdict_follow() {
  local tty=false line entry json cases done_count=0 failed_count=0 total='?'
  [ -t 1 ] && tty=true
  while IFS= read -r line; do
    [[ $line =~ $status_re ]] || continue
    entry=${BASH_REMATCH[1]}
    done_count=$((done_count + 1))
    [[ $line =~ ^\ *[0-9]+/([0-9]+)\  ]] && total=${BASH_REMATCH[1]}
    if is_failure "$line"; then
      failed_count=$((failed_count + 1))
      $tty && printf '\r\033[K'
      json=${suite_json[$entry]:-}
      cases=()
      [ -n "$json" ] && [ -f "$json" ] && mapfile -t cases < <(json_cases "$json" | awk -F'\t' '$2 == "failed" { print $3 }')
      if [ ${#cases[@]} -gt 0 ]; then
        printf "FAILED: ${entry%%:*}:%s\n" "${cases[@]}"
      else
        echo "FAILED: ${line#"${line%%[! ]*}"}"
      fi
    fi
    if $tty; then
      printf '\r\033[Ktests: %d of %d done, %d failed' "$done_count" "$total" "$failed_count"
    elif [ $((done_count % 50)) -eq 0 ]; then
      echo "tests: $done_count of $total done, $failed_count failed"
    fi
  done
  if $tty; then
    printf '\n'
  elif [ $((done_count % 50)) -ne 0 ]; then
    echo "tests: $done_count of $total done, $failed_count failed"
  fi
}

# Every failed entry's whole output, from its status line to the next one, less the start and
# pass lines of the cases of a suite that passed.
verdict_outputs() {
  awk -v re="$status_re" '
    function pending_out() { if (pending != "") print pending; pending = "" }
    $0 ~ re {
      pending_out()
      show = ($0 ~ /\*\*\*/ && $0 !~ /\(Disabled\)/ && $0 !~ /\*\*\*Skipped/)
      if (show) print "=== " $0
      next
    }
    /^[0-9]+% tests passed/ { pending_out(); show = 0 }
    /^ +Start +[0-9]+: / { next }
    !show { next }
    /^\[ RUN      \] / { pending_out(); pending = $0; run = substr($0, 14); next }
    /^\[       OK \] / && pending != "" && index($0, "[       OK ] " run " (") == 1 { pending = ""; next }
    { pending_out(); print }
    END { pending_out() }
  ' "$ctest_log"
}

# What a suite that left no results (it crashed or timed out) did, from its output in ctest.log:
# "passed|failed|skipped|running SUITE.CASE" for each case that started.
crashed_cases() {
  awk -v entry="$1" -v re="$status_re" '
    $0 ~ re { if (on) exit; on = (index($0, ": " entry " ") > 0); next }
    /^[0-9]+% tests passed/ { exit }
    !on { next }
    /^\[ RUN      \] / { running = substr($0, 14); next }
    /^\[       OK \] .* \([0-9]+ ms\)$/ { print "passed", running; running = ""; next }
    /^\[  FAILED  \] .* \([0-9]+ ms\)$/ { print "failed", running; running = ""; next }
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print "skipped", running; running = ""; next }
    END { if (running != "") print "running", running }
  ' "$ctest_log"
}

# The verdict's count, over every status line: cases of the suites, one for every other entry.
# Sets passed, failed, skipped, entries and failures (what failed, one an element).
verdict_count() {
  local -A json_passed=() json_skipped=() json_failed=() json_failures=()
  local jsons=() json result name line entry status folder failed_here started running not_run what
  for json in "${suite_json[@]}"; do
    [ -f "$json" ] && jsons+=("$json")
  done
  if [ ${#jsons[@]} -gt 0 ]; then
    while IFS=$'\t' read -r json result name; do
      case $result in
        passed) json_passed[$json]=$((${json_passed[$json]:-0} + 1)) ;;
        skipped) json_skipped[$json]=$((${json_skipped[$json]:-0} + 1)) ;;
        *)
          json_failed[$json]=$((${json_failed[$json]:-0} + 1))
          json_failures[$json]+="$name"$'\n'
          ;;
      esac
    done < <(json_cases "${jsons[@]}")
  fi
  passed=0
  failed=0
  skipped=0
  entries=0
  failures=()
  while IFS= read -r line; do
    [[ $line =~ $status_re ]] || continue
    entry=${BASH_REMATCH[1]}
    entries=$((entries + 1))
    # "***Failed", "Subprocess aborted***Exception:", "***Timeout", ...: between the dots and the time.
    status=${line#*: "$entry" }
    status=${status#"${status%%[!. ]*}"}
    status=${status% sec}
    status=${status%"${status##*[! 0-9.]}"}
    json=${suite_json[$entry]:-}
    if [ -z "$json" ]; then
      if [[ $line == *"(Disabled)"* || $line == *"***Skipped"* ]]; then
        skipped=$((skipped + 1))
      elif is_failure "$line"; then
        failed=$((failed + 1))
        failures+=("$entry ($status)")
      else
        passed=$((passed + 1))
      fi
      continue
    fi
    folder=${entry%%:*}
    if [[ $line == *"(Disabled)"* ]]; then
      skipped=$((skipped + ${suite_cases[$entry]}))
      continue
    fi
    if [ -f "$json" ]; then
      passed=$((passed + ${json_passed[$json]:-0}))
      skipped=$((skipped + ${json_skipped[$json]:-0}))
      failed_here=${json_failed[$json]:-0}
      failed=$((failed + failed_here))
      while IFS= read -r name; do
        [ -n "$name" ] && failures+=("$folder:$name")
      done <<<"${json_failures[$json]:-}"
      # Its cases passed, yet the program failed: a leak found at exit, or a suite's own set-up.
      if is_failure "$line" && [ "$failed_here" -eq 0 ]; then
        failed=$((failed + 1))
        failures+=("$entry (its cases passed, then the program ended $status: see its output)")
      fi
      continue
    fi
    # No results: the program crashed, timed out or never ran; the case it was in fails, and so
    # does every case it did not reach.
    started=0
    running=""
    while read -r result name; do
      started=$((started + 1))
      case $result in
        passed) passed=$((passed + 1)) ;;
        skipped) skipped=$((skipped + 1)) ;;
        failed)
          failed=$((failed + 1))
          failures+=("$folder:$name")
          ;;
        running) running=$name ;;
      esac
    done < <(crashed_cases "$entry")
    not_run=$((${suite_cases[$entry]} - started))
    [ "$not_run" -lt 0 ] && not_run=0
    [ -n "$running" ] && failed=$((failed + 1))
    failed=$((failed + not_run))
    what="$entry ($status, no results written"
    [ -n "$running" ] && what="$what; it was running $folder:$running"
    what="$what; $not_run of its ${suite_cases[$entry]} cases did not run)"
    failures+=("$what")
  done < <(grep -E "$status_re" "$ctest_log")
  if [ "$entries" -eq 0 ]; then
    tail -20 "$ctest_log"
    failures+=("ctest ran nothing")
    failed=$((failed + 1))
  elif ! grep -qE '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log"; then
    tail -20 "$ctest_log"
    failures+=("ctest stopped before its summary")
    failed=$((failed + 1))
  fi
  # Why tests skipped (an outside test set that is not there), once per reason.
  grep -h "^outside test set '" "$verdict_build/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
}

# verdict_print FUZZ-TARGETS-RUN FUZZ-TARGETS-FAILED: what failed, then the verdict over both
# stages; fails when anything failed.
verdict_print() {
  local fuzz_run=$1 fuzz_failed=$2 f verdict
  for f in "${failures[@]}"; do
    echo "failed: $f"
  done
  echo "tests: $((passed + failed + skipped)) run ($entries ctest entries), $failed failed, $skipped skipped;" \
    "fuzz targets: $fuzz_run run, $fuzz_failed failed"
  verdict="$((passed + fuzz_run - fuzz_failed)) passed, $((failed + fuzz_failed)) failed"
  [ "$skipped" -gt 0 ] && verdict="$verdict, $skipped skipped"
  echo "$verdict"
  [ "$failed" -eq 0 ] && [ "$fuzz_failed" -eq 0 ]
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  if [ $# -lt 1 ] || [ ! -f "$1/ctest.log" ]; then
    echo "usage: $0 BUILD-DIR [FUZZ-TARGETS-RUN FUZZ-TARGETS-FAILED] (BUILD-DIR holding ctest.log)" >&2
    exit 2
  fi
  verdict_load "$1"
  verdict_follow <"$ctest_log"
  verdict_outputs
  verdict_count
  verdict_print "${2:-0}" "${3:-0}"
fi
