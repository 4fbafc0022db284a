# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.manual_page tests: the manual page PAGE, as
# it is installed, formats with man -l (MAN) without a warning from groff,
# and names the version VERSION and each of TEXTS (a list: the lines the
# program can write on standard error, say).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(MAN PAGE VERSION TEXTS)
execute_process(COMMAND "${MAN}" --warnings -l "${PAGE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE}: status ${rc}\n${warnings}")
endif()
# man lays the text out for its terminal: runs of white space are one here.
string(REGEX REPLACE "[ \n\t]+" " " text "${text}")
foreach(expected "lexer ${VERSION}" ${TEXTS})
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not say \"${expected}\":\n${text}")
  endif()
endforeach()
