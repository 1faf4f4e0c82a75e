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
  target_compile_definitions(${target} PRIVATE TESSEL_RESOURCES="${TESSEL_RESOURCES}")
endfunction()
