# SPDX-License-Identifier: MIT
# Run with cmake -P by each e2e.transcript.* test, given its NAME: runs
# PROGRAM (through EMULATOR, when one is given, such as wine for a Windows
# build) with the file INPUT as its standard input and compares its whole
# standard output, byte for byte, with the files EXPECTED (a list,
# concatenated in order). The run must end with status 0 and write nothing
# on standard error.
#
# Optional: ARGUMENTS, a list of command-line arguments, and ENVIRONMENT, a
# list of NAME=VALUE pairs added to the program's environment.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(NAME PROGRAM INPUT EXPECTED OUTPUT_DIR)
foreach(file IN LISTS INPUT EXPECTED)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing fixture file ${file}")
  endif()
endforeach()

# Files are compared as hexadecimal text, which keeps NUL bytes, carriage
# returns and bytes above 0x7F exactly as they are.
set(expected_hex "")
foreach(file IN LISTS EXPECTED)
  file(READ "${file}" hex HEX)
  string(APPEND expected_hex "${hex}")
endforeach()

# Named after the test, so that tests of one fixture can run in parallel.
set(name "${NAME}")
set(output_file "${OUTPUT_DIR}/${name}.actual")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

set(command ${EMULATOR} "${PROGRAM}" ${ARGUMENTS})
if(ENVIRONMENT)
  set(command "${CMAKE_COMMAND}" -E env ${ENVIRONMENT} ${command})
endif()
execute_process(COMMAND ${command}
  INPUT_FILE "${INPUT}"
  OUTPUT_FILE "${output_file}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(READ "${output_file}" actual_hex HEX)

set(failures "")
if(NOT actual_hex STREQUAL expected_hex)
  string(LENGTH "${actual_hex}" actual_digits)
  string(LENGTH "${expected_hex}" expected_digits)
  # The first byte that differs, counted from 0.
  set(offset 0)
  while(offset LESS actual_digits AND offset LESS expected_digits)
    string(SUBSTRING "${actual_hex}" ${offset} 2 a)
    string(SUBSTRING "${expected_hex}" ${offset} 2 e)
    if(NOT a STREQUAL e)
      break()
    endif()
    math(EXPR offset "${offset} + 2")
  endwhile()
  math(EXPR byte "${offset} / 2")
  math(EXPR actual_bytes "${actual_digits} / 2")
  math(EXPR expected_bytes "${expected_digits} / 2")
  string(SUBSTRING "${actual_hex}" ${offset} 32 actual_there)
  string(SUBSTRING "${expected_hex}" ${offset} 32 expected_there)
  string(APPEND failures
    "output differs from the transcript at byte ${byte} "
    "(${actual_bytes} bytes written, ${expected_bytes} expected)\n"
    "  written from there (hex):  ${actual_there}\n"
    "  expected from there (hex): ${expected_there}\n"
    "  whole output: ${output_file}\n")
endif()
if(NOT status STREQUAL "0")
  string(APPEND failures "the program ended with status ${status}, not 0\n")
endif()
if(NOT errors STREQUAL "")
  string(APPEND failures "the program wrote on standard error:\n${errors}\n")
endif()

if(failures)
  message(FATAL_ERROR "${name}:\n${failures}")
endif()
file(REMOVE "${output_file}")
