# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.embed.subdirectory test: builds the consumer
# project in CONSUMER_SOURCE_DIR with the lexer sources in SOURCE_DIR added
# by add_subdirectory, as C++17 and as a Debug build, with this build's
# compiler, flags and toolchain. The lexer project must leave the build
# type alone, register none of its own tests, and give the consumer a
# library that builds, links and runs.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(SOURCE_DIR CONSUMER_SOURCE_DIR)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_common.cmake)

set(consumer_build "${work}/consumer-build")
# GoogleTest is made findable on purpose: the embedded project must still
# build no tests of its own.
run(ignored "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}" -B "${consumer_build}"
    ${consumer_args} -DCMAKE_BUILD_TYPE=Debug -DLEXER_CONSUME=subdirectory
    "-DLEXER_SOURCE_DIR=${SOURCE_DIR}")
file(STRINGS "${consumer_build}/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=Debug")
  fail("the embedded project changed the build type: ${build_type}")
endif()
run(ignored "${CMAKE_COMMAND}" --build "${consumer_build}" --config Debug)

run(listed "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer_build}" -N -C Debug)
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" tests "${listed}")
if(NOT tests MATCHES "^Test +#1: lexer_consumer_runs$")
  fail("tests registered in the consumer: ${tests}\n(only lexer_consumer_runs is the consumer's own)")
endif()
if(EXISTS "${consumer_build}/lexer-build/tests")
  fail("the embedded project configured its tests")
endif()

set(CONFIG Debug)
find_consumer(consumer_exe "${consumer_build}")
expect_consumer_output("${consumer_exe}")

file(REMOVE_RECURSE "${work}")
message(STATUS "built, linked and ran the lexer library inside another project")
