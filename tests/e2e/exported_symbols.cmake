# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.library.exports test: the shared library in
# LIBRARY must export the thirteen functions of the public header and nothing
# else of ours. Instances of standard library templates that the compiler
# makes visible are not ours and are passed over.
#   FORMAT=ELF  NM is the toolchain's nm; its dynamic symbol table is read
#               (nm -D --defined-only, demangled), and each of ours must be
#               a function (T)
#   FORMAT=PE   OBJDUMP is the toolchain's objdump; the DLL's export table
#               is read (objdump -p) and demangled with CXXFILT
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(FORMAT LIBRARY)

# Sets `var` to the standard output of the command given; stops the script
# with the command's error output when it fails.
function(output_of var)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${rc}):\n${err}")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

# Sets `var` to the lines of `text`, as a list.
function(lines_of var text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Each exported symbol as "<kind> <demangled name>".
set(symbols)
if(FORMAT STREQUAL "ELF")
  require_variables(NM)
  output_of(listing "${NM}" -D --defined-only -C "${LIBRARY}")
  lines_of(lines "${listing}")
  foreach(line IN LISTS lines)
    # "<address> <type> <name>", the address left out by some nm for
    # absolute symbols.
    if(NOT line MATCHES "^([0-9a-fA-F]+ )?([A-Za-z]) (.*)$")
      message(FATAL_ERROR "unexpected line from nm: '${line}'")
    endif()
    list(APPEND symbols "${CMAKE_MATCH_2} ${CMAKE_MATCH_3}")
  endforeach()
elseif(FORMAT STREQUAL "PE")
  require_variables(OBJDUMP CXXFILT)
  output_of(dump "${OBJDUMP}" -p "${LIBRARY}")
  # The name table: "[Ordinal/Name Pointer] Table", then one "[ n] name"
  # line per export, up to an empty line.
  if(NOT dump MATCHES "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)")
    message(FATAL_ERROR "${LIBRARY} has no export name table:\n${dump}")
  endif()
  string(REGEX REPLACE "[ \t]+\\[[ 0-9]+\\] ([^\n]+)\n" "\\1;" mangled "${CMAKE_MATCH_1}")
  # c++filt writes each name of its command line demangled, one a line.
  output_of(listing "${CXXFILT}" ${mangled})
  lines_of(lines "${listing}")
  foreach(line IN LISTS lines)
    # An export table says nothing of what a name is.
    list(APPEND symbols "T ${line}")
  endforeach()
else()
  message(FATAL_ERROR "FORMAT must be ELF or PE, not '${FORMAT}'")
endif()

set(expected
  "T appendLineReport"
  "T appendNotices"
  "T appendTokenTexts"
  "T categoryLabel"
  "T classifyTokens"
  "T printLexicalInfo"
  "T scanProgram"
  "T scanProgram(with spans"
  "T scanText"
  "T tokenText"
  "T tokenizeLine(char const*"
  "T tokenizeLine(std::"
  "T unrecognisedReason")
set(exported)
set(passed_over)
foreach(symbol IN LISTS symbols)
  string(REGEX MATCH "^([A-Za-z]) (.*)$" ignored "${symbol}")
  set(type "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  # A function that returns a std::string but takes none carries the
  # string's ABI tag in its name (tokenText[abi:cxx11]): not part of it.
  string(REGEX REPLACE "\\[abi:[A-Za-z0-9_]+\\]" "" name "${name}")
  string(REGEX REPLACE "^(guard variable|typeinfo|typeinfo name|vtable|VTT) for " "" owner "${name}")
  # A function template's instance is shown with its return type first.
  if(owner MATCHES "^([A-Za-z_][A-Za-z_0-9 ]* )?(std|__gnu_cxx|__cxxabiv1)::"
     OR name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    # A standard library template instance, or a symbol of the linker's.
    list(APPEND passed_over "${symbol}")
    continue()
  endif()
  # The function's name, and for tokenizeLine and scanProgram what tells
  # their two forms apart: the type of tokenizeLine's first parameter, and
  # scanProgram's table of spans.
  if(name MATCHES "^tokenizeLine\\((char const\\*|std::)")
    list(APPEND exported "${type} tokenizeLine(${CMAKE_MATCH_1}")
  elseif(name MATCHES "^scanProgram\\(.*tokenSpan")
    list(APPEND exported "${type} scanProgram(with spans")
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
  string(REPLACE ";" "\n" symbols_shown "${symbols}")
  message(FATAL_ERROR "${LIBRARY} exports:\n  ${exported_shown}\nexpected:\n  ${expected_shown}\n"
                      "--- every exported symbol, demangled:\n${symbols_shown}")
endif()
list(LENGTH passed_over n)
message(STATUS "the thirteen functions of the API exported, ${n} standard library symbols passed over")
