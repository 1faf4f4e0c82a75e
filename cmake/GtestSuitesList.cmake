# Run after a test program links (cmake -P, see GtestSuites.cmake): lists its test cases and writes
# one CTest entry per suite to CTEST_FILE and the entries' manifest to MANIFEST, one line each:
# "<entry>\t<result file>\t<number of cases>".
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_TIMEOUT}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}")
endif()

# "Suite.", or "Prefix/Suite/0.  # TypeParam = T" for typed suites, then its cases indented by two
# ("Case", or "Case/0  # GetParam() = V" for value-parameterized ones). Suite and case names are
# C++ identifiers joined by '/', so nothing in them needs quoting once the comments are cut.
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND NOT suite STREQUAL "")
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

set(script "")
set(manifest "")
foreach(suite IN LISTS suites)
  set(name "${TEST_PREFIX}:${suite}")
  string(REPLACE "/" "-" file "${suite}")
  set(json "${RESULTS_DIR}/${file}.json")
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==]"
    " [==[--gtest_output=json:${json}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]")
  foreach(property IN LISTS TEST_PROPERTIES)
    string(APPEND script " [==[${property}]==]")
  endforeach()
  string(APPEND script ")\n")
  # A suite whose name starts with DISABLED_ runs none of its cases, as Google Test has it.
  if(suite MATCHES "(^|/)DISABLED_")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
  string(APPEND manifest "${name}\t${json}\t${count_${suite}}\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
file(WRITE "${MANIFEST}" "${manifest}")
