# SPDX-License-Identifier: MIT
# Run with cmake -P after each link of the shared library: writes the
# symbols file of its Debian package (OUTPUT), from the functions its
# dynamic symbol table exports (nm -D --defined-only, NM), so that the
# packages built against it depend on the version that brought the
# functions they use; DEV_PACKAGE is the package to build against it.
# Every function of the library came in VERSION; one
# added later needs its own version here.
cmake_minimum_required(VERSION 3.20)
foreach(var NM LIBRARY SONAME PACKAGE DEV_PACKAGE VERSION OUTPUT)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D ${LIBRARY} failed (${rc}): ${err}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(symbols "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [TW] ([^ ]+)$")
    list(APPEND symbols "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT symbols)
  message(FATAL_ERROR "${LIBRARY} exports no function")
endif()
list(SORT symbols)
set(text "${SONAME} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${DEV_PACKAGE}\n")
foreach(symbol IN LISTS symbols)
  string(APPEND text " ${symbol}@Base ${VERSION}\n")
endforeach()
file(WRITE "${OUTPUT}.part" "${text}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
