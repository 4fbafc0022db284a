# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.input_failure.* tests: runs PROGRAM (through
# EMULATOR, when one is given) with standard input that cannot be read:
#   FAILURE=directory  a directory (OUTPUT_DIR itself), whose reads fail
# The run must go on as on an empty input, its whole standard output byte
# for byte the files EXPECTED (a list, concatenated in order), then end with
# status 1 and one line on standard error. Everything here is portable
# CMake, so it runs with a Windows build too.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(PROGRAM FAILURE EXPECTED OUTPUT_DIR)

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
if(FAILURE STREQUAL "directory")
  set(input "${OUTPUT_DIR}")
else()
  message(FATAL_ERROR "FAILURE must be directory, not '${FAILURE}'")
endif()

set(expected_hex "")
foreach(file IN LISTS EXPECTED)
  file(READ "${file}" hex HEX)
  string(APPEND expected_hex "${hex}")
endforeach()

set(output_file "${OUTPUT_DIR}/${FAILURE}.actual")
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}"
  INPUT_FILE "${input}"
  OUTPUT_FILE "${output_file}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(READ "${output_file}" actual_hex HEX)

set(failures "")
if(NOT actual_hex STREQUAL expected_hex)
  string(APPEND failures "the output is not that of an empty input: ${output_file}\n")
endif()
if(NOT status STREQUAL "1")
  string(APPEND failures "the program ended with status ${status}, not 1\n")
endif()
# Standard error stays a text stream, so on Windows its line ends in CR LF.
if(NOT errors MATCHES "^lexer: cannot read standard input\r?\n$")
  string(APPEND failures "standard error is not the one line expected:\n${errors}\n")
endif()
if(failures)
  message(FATAL_ERROR "${FAILURE}:\n${failures}")
endif()
