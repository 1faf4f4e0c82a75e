# Shared helpers for the build. Sources are found by globbing so that a new file in a folder
# needs no build edit.

set(TESSEL_ROOT ${CMAKE_SOURCE_DIR})
set(TESSEL_RESOURCES ${CMAKE_SOURCE_DIR}/resources)

# kw_platform_library(<target> <folder> [DEPS <targets...>])
# One shared library per stand-in platform library, from every .cpp under platform/<folder>.
function(kw_platform_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/${folder}/*.cpp)
  if(NOT srcs)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/platform/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} SHARED ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/platform/include
                             PRIVATE ${CMAKE_SOURCE_DIR}/platform/control)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  # As in the module: calls inside a library stay direct and inlinable (nothing interposes them).
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  # Only the files layer reads where the resources are; defined for it alone, so that the other
  # files are compiled alike (one precompiled header serves them all).
  if(EXISTS ${CMAKE_SOURCE_DIR}/platform/${folder}/FS.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/${folder}/FS.cpp PROPERTIES
      COMPILE_DEFINITIONS TESSEL_RESOURCES="${TESSEL_RESOURCES}")
  endif()
endfunction()

# Most of a sanitizer tree's compile time is spent parsing the standard headers (nine tenths of a
# translation unit's lines) and Google Test's: the test tree precompiles them once per target.
# Only system headers go in, so a file that forgets one of the project's own includes still fails.
# (GCC's sanitizer tree: the test command's. The clang fuzz tree is built once by its campaign.)
set(tessel_pch_default OFF)
if(TESSEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(tessel_pch_default ON)
endif()
option(TESSEL_PCH "Precompile the standard headers (the default in GCC's sanitizer tree)" ${tessel_pch_default})
set(TESSEL_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <new> <optional> <set>
  <span> <sstream> <string> <string_view> <tuple> <type_traits> <unordered_map> <utility> <vector>)

function(tessel_precompile_headers)
  if(NOT TESSEL_PCH)
    return()
  endif()
  set(cxx_headers)
  foreach(header ${TESSEL_PCH_HEADERS})
    list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  # The module, the stand-in and the host share one precompiled header, the test programs another
  # with Google Test in it: each group's files are compiled alike.
  set(first_code "")
  set(first_test "")
  foreach(target ${ARGN})
    get_target_property(kind ${target} TYPE)
    if(NOT kind MATCHES "^(OBJECT_LIBRARY|SHARED_LIBRARY|STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # A header compiled for one or two files does not pay for itself; libraries linked from other
    # targets' objects compile nothing of their own.
    get_target_property(srcs ${target} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    list(LENGTH srcs count)
    if(count LESS 3)
      continue()
    endif()
    # CMake's export macro (TARGET_EXPORTS) would make each library's files differ; nothing reads it.
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
    if(target MATCHES "^tests_")
      if(first_test STREQUAL "")
        set(first_test ${target})
        target_precompile_headers(${target} PRIVATE ${cxx_headers} "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>")
      else()
        target_precompile_headers(${target} REUSE_FROM ${first_test})
      endif()
    elseif(first_code STREQUAL "")
      set(first_code ${target})
      target_precompile_headers(${target} PRIVATE ${cxx_headers})
    else()
      target_precompile_headers(${target} REUSE_FROM ${first_code})
    endif()
  endforeach()
endfunction()

# Every build target made in folder $1 and the folders under it.
function(tessel_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tessel_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
