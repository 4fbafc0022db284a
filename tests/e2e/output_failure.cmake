# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.output_failure.* tests: runs PROGRAM (through
# EMULATOR, when one is given) on a program large enough to overflow any
# pipe or stream buffer, with standard output that cannot take it:
#   FAILURE=broken_pipe  a pipe into a process that exits without reading
#   FAILURE=device_full  the file DEVICE, where every write fails
# The run must end by itself with status 1 and one line on standard error.
# Everything here is portable CMake, so it runs with a Windows build too.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(PROGRAM FAILURE OUTPUT_DIR)

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
set(input "${OUTPUT_DIR}/${FAILURE}.in")
set(line "while (x1 != \"a b\") { _y = y2 + 3.5; }\n")
set(lines "${line}${line}${line}${line}${line}${line}${line}${line}")
set(lines "${lines}${lines}${lines}${lines}${lines}${lines}${lines}${lines}")
file(WRITE "${input}" "")
foreach(k RANGE 40)
  file(APPEND "${input}" "${lines}")
endforeach()
file(APPEND "${input}" ".\nq")

if(FAILURE STREQUAL "broken_pipe")
  execute_process(
    COMMAND ${EMULATOR} "${PROGRAM}"
    COMMAND "${CMAKE_COMMAND}" -E true
    INPUT_FILE "${input}"
    ERROR_VARIABLE errors
    RESULTS_VARIABLE statuses)
  list(GET statuses 0 status)
elseif(FAILURE STREQUAL "device_full")
  if(NOT EXISTS "${DEVICE}")
    message(FATAL_ERROR "no device ${DEVICE}")
  endif()
  execute_process(
    COMMAND ${EMULATOR} "${PROGRAM}"
    INPUT_FILE "${input}"
    OUTPUT_FILE "${DEVICE}"
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
else()
  message(FATAL_ERROR "FAILURE must be broken_pipe or device_full, not '${FAILURE}'")
endif()
file(REMOVE "${input}")

# Standard error stays a text stream, so on Windows its line ends in CR LF.
if(NOT status STREQUAL "1" OR NOT errors MATCHES "^lexer: cannot write standard output\r?\n$")
  message(FATAL_ERROR "${FAILURE}: status ${status}, expected 1; standard error:\n${errors}")
endif()
