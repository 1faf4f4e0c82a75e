#!/usr/bin/env bash
# test-verdict.sh over small trees as ctest leaves them (its log, a suites' manifest, the suites'
# JSON results, in the shapes ctest and Google Test write): every case passing, with the fuzz
# targets' counts joining the verdict; a failed case in a plain, a value-parameterized and a typed
# suite; a suite that crashed mid-way; one whose cases passed but whose program failed at exit;
# skipped cases; a failed entry that is not a suite; a ctest stopped early or that ran nothing.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

new_tree() {
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/gtest-suites" "$tree/test-results/unit"
}

# suite ENTRY CASES [NAME=passed|failed|skipped...]: the entry's manifest line and, when its cases
# are given, its result file.
suite() {
  local entry=$1 count=$2 name=${1#*:} json c case result failures=0 sep=""
  shift 2
  json="$tree/test-results/unit/${name//\//-}.json"
  printf '%s\t%s\t%s\n' "$entry" "$json" "$count" >>"$tree/gtest-suites/tests_unit.txt"
  [ $# -gt 0 ] || return 0
  for c; do [ "${c#*=}" = failed ] && failures=$((failures + 1)); done
  {
    printf '{\n  "tests": %d,\n  "failures": %d,\n  "disabled": 0,\n  "errors": 0,\n' $# $failures
    printf '  "timestamp": "2026-12-28T09:05:22Z",\n  "time": "0.027s",\n  "name": "AllTests",\n'
    printf '  "testsuites": [\n    {\n      "name": "%s",\n      "tests": %d,\n' "${name//\//\\/}" $#
    printf '      "failures": %d,\n      "disabled": 0,\n      "errors": 0,\n' $failures
    printf '      "timestamp": "2026-12-28T09:05:22Z",\n      "time": "0.027s",\n      "testsuite": [\n'
    for c; do
      case=${c%=*}
      result=COMPLETED
      [ "${c#*=}" = skipped ] && result=SKIPPED
      printf '%s        {\n          "name": "%s",\n' "$sep" "${case//\//\\/}"
      printf '          "file": "..\\/..\\/tests\\/Unit\\/UnitTest.cpp",\n          "line": 168,\n'
      printf '          "status": "RUN",\n          "result": "%s",\n' $result
      printf '          "timestamp": "2026-12-28T09:05:22Z",\n          "time": "0.008s",\n'
      printf '          "classname": "%s"' "${name//\//\\/}"
      if [ "${c#*=}" = failed ]; then
        printf ',\n          "failures": [\n            {\n'
        printf '              "failure": "UnitTest.cpp:168\\nExpected equality of these values:\\n  1\\n  2",\n'
        printf '              "type": ""\n            }\n          ]'
      fi
      printf '\n        }'
      sep=$',\n'
    done
    printf '\n      ]\n    }\n  ]\n}\n'
  } >"$json"
}

fail=0
# expect WHAT RC LINE...: test-verdict.sh on the tree (the fuzz counts in $fuzz) exits RC and prints
# each LINE as a whole line; a LINE starting with "!" is text that must not be printed at all.
fuzz=""
expect() {
  local what=$1 want=$2 out rc line bad=0
  shift 2
  # shellcheck disable=SC2086
  out="$(bash "$here/test-verdict.sh" "$tree" $fuzz 2>&1)"
  rc=$?
  [ "$rc" -eq "$want" ] || { echo "$what: expected exit $want, got $rc"; bad=1; }
  for line; do
    if [[ $line == !* ]]; then
      [[ $out != *"${line#!}"* ]] || { echo "$what: printed \"${line#!}\""; bad=1; }
    elif ! grep -qxF -- "$line" <<<"$out"; then
      echo "$what: no line \"$line\""
      bad=1
    fi
  done
  if [ "$bad" -ne 0 ]; then
    sed 's/^/  | /' <<<"$out"
    fail=1
  fi
}

new_tree
suite unit:Plain 2 Passes=passed Opens=passed
cat >"$tree/ctest.log" <<'EOF'
Test project /tmp/tree
    Start 1: unit:Plain
    Start 2: scenario.close
1/2 Test #1: unit:Plain .......................   Passed    0.02 sec
2/2 Test #2: scenario.close ...................   Passed    0.01 sec

100% tests passed, 0 tests failed out of 2

Total Test time (real) =   0.06 sec
EOF
expect "all passing" 0 "tests: 2 of 2 done, 0 failed" "3 passed, 0 failed" \
  "tests: 3 run (2 ctest entries), 0 failed, 0 skipped; fuzz targets: 0 run, 0 failed" "!FAILED" "!failed:"
fuzz="2 0"
expect "all passing, fuzz targets passing" 0 "5 passed, 0 failed" \
  "tests: 3 run (2 ctest entries), 0 failed, 0 skipped; fuzz targets: 2 run, 0 failed"
fuzz="2 1"
expect "all passing, a fuzz target failing" 1 "4 passed, 1 failed" \
  "tests: 3 run (2 ctest entries), 0 failed, 0 skipped; fuzz targets: 2 run, 1 failed"
fuzz=""

new_tree
suite unit:Plain 2 Passes=passed Fails=failed
suite unit:Ends/Param 2 Case/0=passed Case/1=failed
suite unit:Typed/1 1 Case=failed
cat >"$tree/ctest.log" <<'EOF'
Test project /tmp/tree
    Start 1: unit:Plain
    Start 2: unit:Ends/Param
    Start 3: unit:Typed/1
1/3 Test #1: unit:Plain .......................***Failed    0.02 sec
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Plain.*
[==========] Running 2 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 2 tests from Plain
[ RUN      ] Plain.Passes
[       OK ] Plain.Passes (0 ms)
[ RUN      ] Plain.Fails
UnitTest.cpp:168: Failure
Expected equality of these values:
  1
  2
[  FAILED  ] Plain.Fails (0 ms)
[----------] 2 tests from Plain (0 ms total)

[----------] Global test environment tear-down
[==========] 2 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 1 test.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Plain.Fails

 1 FAILED TEST

2/3 Test #2: unit:Ends/Param ..................***Failed    0.02 sec
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Ends/Param.*
[==========] Running 2 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 2 tests from Ends/Param
[ RUN      ] Ends/Param.Case/0
[       OK ] Ends/Param.Case/0 (0 ms)
[ RUN      ] Ends/Param.Case/1
UnitTest.cpp:168: Failure
Expected: (GetParam()) != (1), actual: 1 vs 1
[  FAILED  ] Ends/Param.Case/1, where GetParam() = 1 (0 ms)
[----------] 2 tests from Ends/Param (0 ms total)

[----------] Global test environment tear-down
[==========] 2 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 1 test.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Ends/Param.Case/1, where GetParam() = 1

 1 FAILED TEST

3/3 Test #3: unit:Typed/1 .....................***Failed    0.02 sec
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Typed/1.*
[==========] Running 1 test from 1 test suite.
[----------] Global test environment set-up.
[----------] 1 test from Typed/1, where TypeParam = char
[ RUN      ] Typed/1.Case
UnitTest.cpp:168: Failure
Expected: (sizeof(TypeParam)) != (1u), actual: 1 vs 1
[  FAILED  ] Typed/1.Case, where TypeParam = char (0 ms)
[----------] 1 test from Typed/1 (0 ms total)

[----------] Global test environment tear-down
[==========] 1 test from 1 test suite ran. (0 ms total)
[  PASSED  ] 0 tests.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Typed/1.Case, where TypeParam = char

 1 FAILED TEST

0% tests passed, 3 tests failed out of 3

Total Test time (real) =   0.06 sec

The following tests FAILED:
	  1 - unit:Plain (Failed)
	  2 - unit:Ends/Param (Failed)
	  3 - unit:Typed/1 (Failed)
Errors while running CTest
EOF
expect "a failed case in a plain, a parameterized and a typed suite" 1 \
  "FAILED: unit:Plain.Fails" "FAILED: unit:Ends/Param.Case/1" "FAILED: unit:Typed/1.Case" \
  "tests: 3 of 3 done, 3 failed" \
  "=== 1/3 Test #1: unit:Plain .......................***Failed    0.02 sec" \
  "[  FAILED  ] Plain.Fails (0 ms)" "!Plain.Passes" \
  "failed: unit:Plain.Fails" "failed: unit:Ends/Param.Case/1" "failed: unit:Typed/1.Case" \
  "tests: 5 run (3 ctest entries), 3 failed, 0 skipped; fuzz targets: 0 run, 0 failed" "2 passed, 3 failed"

new_tree
suite unit:Crash 3
suite unit:Plain 2 Passes=passed Fails=failed
cat >"$tree/ctest.log" <<'EOF'
Test project /tmp/tree
    Start 1: unit:Crash
    Start 2: unit:Plain
1/2 Test #1: unit:Crash .......................Subprocess aborted***Exception:   0.02 sec
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Crash.*
[==========] Running 3 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 3 tests from Crash
[ RUN      ] Crash.First
[       OK ] Crash.First (0 ms)
[ RUN      ] Crash.Second

2/2 Test #2: unit:Plain .......................***Failed    0.02 sec
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Plain.*
[==========] Running 2 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 2 tests from Plain
[ RUN      ] Plain.Passes
[       OK ] Plain.Passes (0 ms)
[ RUN      ] Plain.Fails
UnitTest.cpp:168: Failure
Expected equality of these values:
  1
  2
[  FAILED  ] Plain.Fails (0 ms)
[----------] 2 tests from Plain (0 ms total)

[----------] Global test environment tear-down
[==========] 2 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 1 test.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Plain.Fails

 1 FAILED TEST

0% tests passed, 2 tests failed out of 2

Total Test time (real) =   0.06 sec

The following tests FAILED:
	  1 - unit:Crash (Subprocess aborted)
	  2 - unit:Plain (Failed)
Errors while running CTest
EOF
expect "a suite that crashed mid-way" 1 \
  "FAILED: 1/2 Test #1: unit:Crash .......................Subprocess aborted***Exception:   0.02 sec" \
  "FAILED: unit:Plain.Fails" \
  "failed: unit:Crash (Subprocess aborted***Exception:, no results written; it was running unit:Crash.Second; 1 of its 3 cases did not run)" \
  "failed: unit:Plain.Fails" \
  "tests: 5 run (2 ctest entries), 3 failed, 0 skipped; fuzz targets: 0 run, 0 failed" "2 passed, 3 failed"

new_tree
suite unit:Leaky 2 Case=passed Other=passed
cat >"$tree/ctest.log" <<'EOF'
Test project /tmp/tree
    Start 1: unit:Leaky
1/1 Test #1: unit:Leaky .......................***Failed    0.03 sec
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Leaky.*
[==========] Running 2 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 2 tests from Leaky
[ RUN      ] Leaky.Case
[       OK ] Leaky.Case (0 ms)
[ RUN      ] Leaky.Other
[       OK ] Leaky.Other (0 ms)
[----------] 2 tests from Leaky (0 ms total)

[----------] Global test environment tear-down
[==========] 2 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 2 tests.

=================================================================
==4242==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 16 byte(s) in 1 object(s) allocated from:
    #0 0x7f3c2a8b4f38 in operator new(unsigned long) (/lib/x86_64-linux-gnu/libasan.so.8+0xdbf38)
    #1 0x55d1c0a1b2c3 in Leaky_Case_Test::TestBody() ../../tests/Unit/UnitTest.cpp:168

SUMMARY: AddressSanitizer: 16 byte(s) leaked in 1 allocation(s).

0% tests passed, 1 tests failed out of 1

Total Test time (real) =   0.06 sec

The following tests FAILED:
	  1 - unit:Leaky (Failed)
Errors while running CTest
EOF
expect "a suite whose cases passed and whose program failed at exit" 1 \
  "FAILED: 1/1 Test #1: unit:Leaky .......................***Failed    0.03 sec" \
  "==4242==ERROR: LeakSanitizer: detected memory leaks" \
  "failed: unit:Leaky (its cases passed, then the program ended ***Failed: see its output)" \
  "tests: 3 run (1 ctest entries), 1 failed, 0 skipped; fuzz targets: 0 run, 0 failed" "2 passed, 1 failed"

new_tree
suite unit:Plain 2 Passes=passed Skips=skipped
suite unit:DISABLED_Slow 4
mkdir -p "$tree/Testing/Temporary"
printf "outside test set 'x' not found (looked in /nowhere)\n%.0s" 1 2 >"$tree/Testing/Temporary/LastTest.log"
cat >"$tree/ctest.log" <<'EOF'
Test project /tmp/tree
    Start 1: unit:Plain
    Start 2: unit:DISABLED_Slow
1/2 Test #2: unit:DISABLED_Slow ...............***Not Run (Disabled)   0.00 sec
2/2 Test #1: unit:Plain .......................   Passed    0.02 sec

100% tests passed, 0 tests failed out of 1

Total Test time (real) =   0.06 sec

The following tests did not run:
	  2 - unit:DISABLED_Slow (Disabled)
EOF
expect "a skipped case and a disabled suite" 0 "tests: 2 of 2 done, 0 failed" \
  "outside test set 'x' not found (looked in /nowhere)" \
  "tests: 6 run (2 ctest entries), 0 failed, 5 skipped; fuzz targets: 0 run, 0 failed" \
  "1 passed, 0 failed, 5 skipped" "!FAILED" "!failed:"

new_tree
{
  echo "Test project /tmp/tree"
  for i in $(seq 1 10); do printf '        Start %2d: scenario.s%d\n' "$i" "$i"; done
} >"$tree/ctest.log"
cat >>"$tree/ctest.log" <<'EOF'
 1/10 Test  #1: scenario.s1 ......................   Passed    0.02 sec
 2/10 Test  #3: scenario.s3 ......................***Failed    0.02 sec
--- scenarios/s3.expected
+++ what the host did
@@ -3 +3 @@
-window opened
+window not opened

 3/10 Test  #2: scenario.s2 ......................   Passed    0.02 sec
 4/10 Test  #4: scenario.s4 ......................   Passed    0.02 sec
 5/10 Test  #5: scenario.s5 ......................   Passed    0.02 sec
 6/10 Test  #6: scenario.s6 ......................   Passed    0.02 sec
 7/10 Test  #7: scenario.s7 ......................   Passed    0.02 sec
 8/10 Test  #8: scenario.s8 ......................   Passed    0.02 sec
 9/10 Test #10: scenario.s10 .....................   Passed    0.02 sec
10/10 Test  #9: scenario.s9 ......................   Passed    0.02 sec

90% tests passed, 1 tests failed out of 10

Total Test time (real) =   0.06 sec

The following tests FAILED:
	  3 - scenario.s3 (Failed)
Errors while running CTest
EOF
expect "a failed entry that is not a suite" 1 \
  "FAILED: 2/10 Test  #3: scenario.s3 ......................***Failed    0.02 sec" \
  "+window not opened" "failed: scenario.s3 (***Failed)" "tests: 10 of 10 done, 1 failed" \
  "tests: 10 run (10 ctest entries), 1 failed, 0 skipped; fuzz targets: 0 run, 0 failed" "9 passed, 1 failed"

# ctest killed before its summary, and a ctest that found no entries: neither passes.
new_tree
suite unit:Plain 2 Passes=passed Opens=passed
cat >"$tree/ctest.log" <<'EOF'
Test project /tmp/tree
    Start 1: unit:Plain
    Start 2: scenario.close
1/2 Test #1: unit:Plain .......................   Passed    0.02 sec
EOF
expect "ctest stopped before its summary" 1 "failed: ctest stopped before its summary" "2 passed, 1 failed"
new_tree
printf 'Test project /tmp/tree\nNo tests were found!!!\n' >"$tree/ctest.log"
expect "ctest ran nothing" 1 "No tests were found!!!" "failed: ctest ran nothing" "0 passed, 1 failed"

exit "$fail"
