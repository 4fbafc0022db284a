# SPDX-License-Identifier: MIT
# lexer_check_links(<var> <name> <source> [SIGNATURE <text>] [<try_compile options>...])
#
# Whether a small program, <source>, builds and links with this build's
# compiler and flags: an installed library built for one standard library
# and target (on Debian, the host's libstdc++) would otherwise configure
# and then fail at link time. The answer is cached in <var>, and worked out
# again only when the compiler, its flags or the SIGNATURE text change.
include_guard(GLOBAL)

function(lexer_check_links var name source)
  cmake_parse_arguments(PARSE_ARGV 3 check "" "SIGNATURE" "")
  set(signature "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_FLAGS}|${CMAKE_EXE_LINKER_FLAGS}|${check_SIGNATURE}")
  if(NOT "${${var}_SIGNATURE}" STREQUAL signature)
    set(dir "${PROJECT_BINARY_DIR}/CMakeFiles/${name}")
    file(WRITE "${dir}/${name}.cpp" "${source}")
    try_compile(links "${dir}/build" SOURCES "${dir}/${name}.cpp"
      ${check_UNPARSED_ARGUMENTS} CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
    set(${var} ${links} CACHE INTERNAL "")
    set(${var}_SIGNATURE "${signature}" CACHE INTERNAL "")
  endif()
endfunction()
