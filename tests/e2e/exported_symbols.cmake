# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.library.exports test: the shared library in
# LIBRARY must export the five functions of the public header and nothing
# else of ours. NM is the nm of the build's toolchain; its dynamic symbol
# table (nm -D --defined-only, demangled) is read. Instances of standard
# library templates that the compiler makes visible are not ours and are
# passed over.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(NM LIBRARY)

execute_process(COMMAND "${NM}" -D --defined-only -C "${LIBRARY}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D --defined-only -C ${LIBRARY} failed (${rc}):\n${err}")
endif()

set(expected
  "T classifyTokens"
  "T printLexicalInfo"
  "T scanProgram"
  "T tokenizeLine(char const*"
  "T tokenizeLine(std::")
set(exported)
set(passed_over)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "<address> <type> <name>", the address left out by some nm for
  # absolute symbols.
  if(NOT line MATCHES "^([0-9a-fA-F]+ )?([A-Za-z]) (.*)$")
    message(FATAL_ERROR "unexpected line from nm: '${line}'")
  endif()
  set(type "${CMAKE_MATCH_2}")
  set(name "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "^(guard variable|typeinfo|typeinfo name|vtable|VTT) for " "" owner "${name}")
  # A function template's instance is shown with its return type first.
  if(owner MATCHES "^([A-Za-z_][A-Za-z_0-9 ]* )?(std|__gnu_cxx|__cxxabiv1)::"
     OR name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    # A standard library template instance, or a symbol of the linker's.
    list(APPEND passed_over "${line}")
    continue()
  endif()
  # The function's name, and for tokenizeLine what tells its two forms
  # apart: the type of its first parameter.
  if(name MATCHES "^tokenizeLine\\((char const\\*|std::)")
    list(APPEND exported "${type} tokenizeLine(${CMAKE_MATCH_1}")
  elseif(name MATCHES "^([A-Za-z_][A-Za-z_0-9:]*)\\(")
    list(APPEND exported "${type} ${CMAKE_MATCH_1}")
  else()
    list(APPEND exported "${type} ${name}")
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL expected)
  string(REPLACE ";" "\n  " exported_shown "${exported}")
  string(REPLACE ";" "\n  " expected_shown "${expected}")
  message(FATAL_ERROR "${LIBRARY} exports:\n  ${exported_shown}\nexpected:\n  ${expected_shown}\n"
                      "--- nm -D --defined-only -C:\n${listing}")
endif()
list(LENGTH passed_over n)
message(STATUS "the five functions of the API exported, ${n} standard library symbols passed over")
