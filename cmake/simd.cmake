# SPDX-License-Identifier: MIT
# The scanner's SIMD planes (lexer/planes_simd.cpp), with Google Highway.
#
#   LEXER_SIMD=AUTO  with Highway when its headers are found and compile
#                    with this build's compiler and flags, else the
#                    standard path (the default)
#   LEXER_SIMD=ON    with Highway, or the configure stops with the reason
#   LEXER_SIMD=OFF   the standard path alone
#
# Highway is used for its headers alone: the library links nothing of it,
# so neither a program built on it, nor the installed CMake package,
# lexer.pc or the Debian packages depend on Highway; only the build does.
# The SIMD code picks its target itself, at the first scan, and falls back
# to the standard path on a processor without SSE4 (and on any processor
# but x86).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/link_check.cmake)

set(LEXER_SIMD AUTO CACHE STRING
  "SIMD planes with Google Highway's headers: AUTO (when found), ON (required) or OFF")
set_property(CACHE LEXER_SIMD PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${LEXER_SIMD}" lexer_simd)
if(NOT lexer_simd MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "LEXER_SIMD is '${LEXER_SIMD}': AUTO, ON or OFF")
endif()

set(LEXER_SIMD_PLANES OFF)
set(lexer_simd_reason "")
if(NOT lexer_simd STREQUAL "OFF")
  # A parent project may bring its own Highway target.
  if(NOT TARGET hwy::hwy)
    find_package(hwy 1.0 QUIET CONFIG)
  endif()
  if(NOT TARGET hwy::hwy)
    set(lexer_simd_reason "no Highway found (Debian and Ubuntu: libhwy-dev)")
  else()
    get_target_property(lexer_hwy_includes hwy::hwy INTERFACE_INCLUDE_DIRECTORIES)
    # Its headers, for every target they build for, with this build's
    # compiler and flags, and nothing of libhwy linked.
    lexer_check_links(LEXER_HWY_COMPILES lexer_hwy_check [=[
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lexer_hwy_check.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>
HWY_BEFORE_NAMESPACE();
namespace check { namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
int firstSet(const unsigned char* p) {
  const hn::CappedTag<unsigned char, 64> d;
  unsigned char bits[8] = {};
  hn::StoreMaskBits(d, hn::Eq(hn::LoadU(d, p), hn::Zero(d)), bits);
  return bits[0];
}
} }
HWY_AFTER_NAMESPACE();
#if HWY_ONCE
int main() { unsigned char p[64] = {}; return check::HWY_NAMESPACE::firstSet(p) == 0; }
#endif
]=]
      SIGNATURE "${lexer_hwy_includes}|${hwy_VERSION}"
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${lexer_hwy_includes};${PROJECT_BINARY_DIR}/CMakeFiles/lexer_hwy_check")
    if(NOT LEXER_HWY_COMPILES)
      set(lexer_simd_reason "Highway's headers in ${lexer_hwy_includes} do not build with this compiler")
    else()
      set(LEXER_SIMD_PLANES ON)
    endif()
  endif()
endif()

if(LEXER_SIMD_PLANES)
  target_sources(lexer_library PRIVATE lexer/planes_simd.cpp)
  target_compile_definitions(lexer_library PRIVATE LEXER_SIMD_PLANES)
  # The headers only: a system folder, so that their warnings stay theirs.
  target_include_directories(lexer_library SYSTEM PRIVATE ${lexer_hwy_includes})
  message(STATUS "lexer: SIMD planes with Highway ${hwy_VERSION}'s headers, the target chosen at run time")
elseif(lexer_simd STREQUAL "ON")
  message(FATAL_ERROR "LEXER_SIMD=ON, but ${lexer_simd_reason}")
elseif(lexer_simd STREQUAL "AUTO")
  message(STATUS "lexer: standard planes only: ${lexer_simd_reason}")
endif()
