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
# builds, links and runs. With EVERY_OPTION=ON every option of the lexer
# project is on (the program, the tests, the benchmarks, the fuzz targets,
# the install rules, warnings as errors): every target it defines must
# carry its prefix, the whole build must succeed beside the consumer's own
# targets lexer, bench_lexer and unit_tests, and the consumer's programs
# lexer and bench_lexer in its bin/ must still be its own.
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
if(EVERY_OPTION)
  list(APPEND embed_args -DLEXER_BUILD_PROGRAM=ON -DLEXER_BUILD_TESTS=ON -DBUILD_TESTING=ON
       -DLEXER_BUILD_BENCHMARKS=ON -DLEXER_BUILD_FUZZERS=ON -DLEXER_INSTALL=ON
       -DLEXER_WARNINGS_AS_ERRORS=ON)
  # GoogleTest as this build has it: built from its sources where the
  # installed one does not fit the compiler (libc++, -m32, a cross build).
  if(NOT "${GTEST_SOURCE_DIR}" STREQUAL "")
    list(APPEND embed_args "-DLEXER_GTEST_SOURCE_DIR=${GTEST_SOURCE_DIR}")
  endif()
elseif(BUILD_PROGRAM)
  list(APPEND embed_args -DLEXER_BUILD_PROGRAM=ON)
  set(expected_targets lexer_dialogue lexer_library lexer_program)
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
if(EVERY_OPTION)
  # GoogleTest's own targets, where it is built from its sources inside
  # the lexer project, keep their names.
  set(unprefixed "${targets}")
  list(FILTER unprefixed EXCLUDE REGEX "^(lexer_.*|gtest|gtest_main)$")
  if(unprefixed OR NOT "lexer_program" IN_LIST targets)
    fail("the embedded project defined targets without its prefix: '${unprefixed}' (all: '${targets}')")
  endif()
elseif(NOT targets STREQUAL expected_targets)
  fail("the embedded project defined the targets '${targets}', expected '${expected_targets}'")
endif()
run(ignored "${CMAKE_COMMAND}" --build "${consumer_build}" --config Debug --parallel 2)

if(EVERY_OPTION)
  # The consumer's programs are its own; the lexer program is in a folder
  # of the lexer project's build, and runs.
  set(CONFIG Debug)
  foreach(program lexer bench_lexer)
    set(found "")
    foreach(candidate "${consumer_build}/bin/${program}" "${consumer_build}/bin/${program}.exe"
                      "${consumer_build}/bin/Debug/${program}" "${consumer_build}/bin/Debug/${program}.exe")
      if(EXISTS "${candidate}")
        set(found "${candidate}")
      endif()
    endforeach()
    if(NOT found)
      fail("the consumer's own program ${program} is not in its bin/")
    endif()
    run(out ${EMULATOR} "${found}")
    if(NOT out MATCHES "^the consumer's own ${program}\r?\n$")
      fail("${found} is no longer the consumer's own program: it wrote\n${out}")
    endif()
  endforeach()
  file(GLOB_RECURSE ours LIST_DIRECTORIES false "${consumer_build}/lexer-build/bin/lexer"
       "${consumer_build}/lexer-build/bin/lexer.exe" "${consumer_build}/lexer-build/bin/*/lexer"
       "${consumer_build}/lexer-build/bin/*/lexer.exe")
  if(NOT ours)
    fail("no lexer program in the lexer project's own folder ${consumer_build}/lexer-build/bin")
  endif()
  list(GET ours 0 ours)
  # A DLL of ours is where the consumer keeps its programs.
  add_library_search_path("${consumer_build}/bin")
  execute_process(COMMAND ${EMULATOR} "${ours}" INPUT_FILE "${CMAKE_CURRENT_LIST_DIR}/fixtures/empty_program.in"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Press Q to quit $")
    fail("${ours}: status ${rc}\n${out}${err}")
  endif()
  find_consumer(consumer_exe "${consumer_build}")
  expect_consumer_output("${consumer_exe}")
  file(REMOVE_RECURSE "${work}")
  message(STATUS "every option on inside another project: no clash, and the library and the program run")
  return()
endif()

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
