# SPDX-License-Identifier: MIT
# The scanner's SIMD planes (lexer/planes_simd.cpp), with Google Highway.
#
#   LEXER_SIMD=AUTO  with Highway when it is found and links with this
#                    build's compiler and flags, else the standard path
#   LEXER_SIMD=ON    with Highway, or the configure stops with the reason
#   LEXER_SIMD=OFF   the standard path alone
#
# AUTO is the default at the top level; inside another project the default
# is OFF, so that a parent gets no new link dependency because Highway
# happens to be installed. With Highway the library links libhwy (Debian
# ships it shared only): a shared library carries the dependency itself; a
# static one passes it on, in the CMake package (find_dependency) and in
# lexer.pc (Requires.private).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/link_check.cmake)

if(LEXER_IS_TOP_LEVEL)
  set(lexer_simd_default AUTO)
else()
  set(lexer_simd_default OFF)
endif()
set(LEXER_SIMD ${lexer_simd_default} CACHE STRING
  "SIMD planes with Google Highway: AUTO (when found), ON (required) or OFF")
set_property(CACHE LEXER_SIMD PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${LEXER_SIMD}" lexer_simd)
if(NOT lexer_simd MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "LEXER_SIMD is '${LEXER_SIMD}': AUTO, ON or OFF")
endif()

set(LEXER_SIMD_PLANES OFF)
set(lexer_simd_reason "")
if(NOT lexer_simd STREQUAL "OFF")
  find_package(hwy 1.0 QUIET CONFIG)
  if(NOT hwy_FOUND)
    set(lexer_simd_reason "no Highway found (Debian and Ubuntu: libhwy-dev)")
  else()
    # The dispatch itself, against the library found: a Highway built for
    # another target or standard library fails here, not at link time.
    lexer_check_links(LEXER_HWY_LINKS lexer_hwy_check [=[
#include <hwy/targets.h>
int main() { return hwy::SupportedTargets() == 0; }
]=]
      SIGNATURE "${hwy_DIR}|${hwy_VERSION}"
      LINK_LIBRARIES hwy::hwy)
    if(NOT LEXER_HWY_LINKS)
      set(lexer_simd_reason "Highway ${hwy_VERSION} in ${hwy_DIR} does not link with this build")
    else()
      set(LEXER_SIMD_PLANES ON)
    endif()
  endif()
endif()

if(LEXER_SIMD_PLANES)
  target_sources(lexer_library PRIVATE lexer/planes_simd.cpp)
  target_compile_definitions(lexer_library PRIVATE LEXER_SIMD_PLANES)
  target_link_libraries(lexer_library PRIVATE hwy::hwy)
  message(STATUS "lexer: SIMD planes with Highway ${hwy_VERSION}, chosen at run time")
elseif(lexer_simd STREQUAL "ON")
  message(FATAL_ERROR "LEXER_SIMD=ON, but ${lexer_simd_reason}")
elseif(lexer_simd STREQUAL "AUTO")
  message(STATUS "lexer: standard planes only: ${lexer_simd_reason}")
endif()
