# SPDX-License-Identifier: MIT
# Run with cmake -P: writes OUTPUT, the page TEMPLATE with its two script
# lines filled in: "@MODULE@" by the file MODULE (the library's module
# factory, WebAssembly inlined) and "@SCRIPT@" by the file SCRIPT (the
# page's own code). Scripts go inside <script> elements as they are, so
# neither may hold "</script".
cmake_minimum_required(VERSION 3.20)
file(READ "${TEMPLATE}" page)
foreach(part MODULE SCRIPT)
  file(READ "${${part}}" text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${${part}} holds </script and cannot be put in the page")
  endif()
  string(FIND "${page}" "@${part}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @${part}@")
  endif()
  string(REPLACE "@${part}@" "${text}" page "${page}")
endforeach()
file(WRITE "${OUTPUT}" "${page}")
