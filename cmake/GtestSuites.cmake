# tessel_gtest_suites(<target> [PREFIX <name>] [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
# One CTest entry per Google Test suite of <target>, named <prefix>:<suite>, read from the program's
# test list after each link (as gtest_discover_tests does per test case). A sanitized test program
# takes about a third of a second to start and to check for leaks at exit, which one entry per case
# paid well over a thousand times. Each entry writes its cases' results to a JSON file; the entries,
# their result files and their number of cases are listed in gtest-suites/<target>.txt under the
# build tree, for scripts/test.sh's verdict.
set(TESSEL_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GtestSuitesList.cmake)

function(tessel_gtest_suites target)
  cmake_parse_arguments(ARG "" "DISCOVERY_TIMEOUT;PREFIX" "PROPERTIES" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX ${target})
  endif()
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS ${ctest_file}
    COMMAND ${CMAKE_COMMAND}
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_PREFIX=${ARG_PREFIX}"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_PROPERTIES=${ARG_PROPERTIES}"
            -D "TEST_TIMEOUT=${ARG_DISCOVERY_TIMEOUT}"
            -D "CTEST_FILE=${ctest_file}"
            -D "RESULTS_DIR=${CMAKE_BINARY_DIR}/test-results/${ARG_PREFIX}"
            -D "MANIFEST=${CMAKE_BINARY_DIR}/gtest-suites/${target}.txt"
            -P ${TESSEL_GTEST_SUITES_SCRIPT}
    VERBATIM)
  # Until the program is built its entries are unknown: one entry that fails says so.
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
