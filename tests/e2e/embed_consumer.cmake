# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.embed.* tests: builds the consumer project in
# CONSUMER_SOURCE_DIR with the lexer project inside it, as C++17 and as a
# Debug build, with this build's compiler, flags and toolchain:
#   EMBED=subdirectory  the sources in SOURCE_DIR, with add_subdirectory
#   EMBED=fetch         FetchContent from a clone of the git repository in
#                       SOURCE_DIR at its current commit (a local clone, no
#                       network; changes not committed are not in it)
# The lexer project must leave the build type alone, register none of its
# own tests, define no target but the library (and the program when
# BUILD_PROGRAM=ON asks for it), and give the consumer a library that
# builds, links and runs.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(SOURCE_DIR CONSUMER_SOURCE_DIR EMBED)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_common.cmake)

set(embed_args)
if(EMBED STREQUAL "subdirectory")
  list(APPEND embed_args -DLEXER_CONSUME=subdirectory "-DLEXER_SOURCE_DIR=${SOURCE_DIR}")
elseif(EMBED STREQUAL "fetch")
  require_variables(GIT_EXECUTABLE)
  run(commit "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse HEAD)
  string(STRIP "${commit}" commit)
  # FetchContent clones the repository at that commit into the consumer's
  # build, as it would a published one.
  list(APPEND embed_args -DLEXER_CONSUME=fetch "-DLEXER_GIT_REPOSITORY=${SOURCE_DIR}"
       "-DLEXER_GIT_TAG=${commit}" -DFETCHCONTENT_FULLY_DISCONNECTED=OFF
       "-DGIT_EXECUTABLE=${GIT_EXECUTABLE}")
else()
  fail("EMBED must be subdirectory or fetch, not '${EMBED}'")
endif()
set(expected_targets lexer_library)
if(BUILD_PROGRAM)
  list(APPEND embed_args -DLEXER_BUILD_PROGRAM=ON)
  list(APPEND expected_targets lexer_program)
endif()

set(consumer_build "${work}/consumer-build")
# GoogleTest is made findable on purpose: the embedded project must still
# build no tests of its own.
run(ignored "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}" -B "${consumer_build}"
    ${consumer_args} -DCMAKE_BUILD_TYPE=Debug ${embed_args})
file(STRINGS "${consumer_build}/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=Debug")
  fail("the embedded project changed the build type: ${build_type}")
endif()
file(STRINGS "${consumer_build}/lexer-targets.txt" targets)
if(NOT targets STREQUAL expected_targets)
  fail("the embedded project defined the targets '${targets}', expected '${expected_targets}'")
endif()
run(ignored "${CMAKE_COMMAND}" --build "${consumer_build}" --config Debug)

run(listed "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer_build}" -N -C Debug)
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" tests "${listed}")
if(NOT tests MATCHES "^Test +#1: lexer_consumer_runs$")
  fail("tests registered in the consumer: ${tests}\n(only lexer_consumer_runs is the consumer's own)")
endif()
foreach(lexer_build "${consumer_build}/lexer-build" "${consumer_build}/_deps/lexer-build")
  if(EXISTS "${lexer_build}/tests")
    fail("the embedded project configured its tests in ${lexer_build}/tests")
  endif()
endforeach()

set(CONFIG Debug)
find_consumer(consumer_exe "${consumer_build}")
expect_consumer_output("${consumer_exe}")

file(REMOVE_RECURSE "${work}")
message(STATUS "built, linked and ran the lexer library inside another project (${EMBED})")
