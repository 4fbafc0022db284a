# SPDX-License-Identifier: MIT
# Finds GoogleTest for the tests and sets LEXER_HAVE_GTEST.
#
# With LEXER_GTEST_SOURCE_DIR set, GoogleTest is built from those sources as
# part of this build, with the same compiler, flags and standard library:
# what a cross build (MinGW-w64), a 32-bit build or a libc++ build needs,
# since the installed GoogleTest is built for the host's libstdc++. Otherwise
# the installed GoogleTest is used when there is one. Without either, the
# program is still built and only the tests are left out.
set(LEXER_HAVE_GTEST OFF)
include(${CMAKE_CURRENT_LIST_DIR}/link_check.cmake)

# An installed GoogleTest is built for one standard library and target (on
# Debian, the host's libstdc++): a small test program finds out at
# configure time whether it links with this build (clang's libc++ or -m32
# would not), again whenever the GoogleTest found changes.
function(lexer_check_installed_gtest)
  get_target_property(gtest_location GTest::gtest LOCATION)
  lexer_check_links(LEXER_GTEST_LINKS lexer_gtest_check [=[
#include <gtest/gtest.h>
#include <string>
TEST(GTestCheck, ComparesStrings) { EXPECT_EQ(std::string("a"), "a"); }
]=] SIGNATURE "${gtest_location}" LINK_LIBRARIES GTest::gtest_main)
  if(NOT LEXER_GTEST_LINKS)
    # Indented, so that CMake prints it as the one line it is.
    message(FATAL_ERROR " The installed GoogleTest (${gtest_location}) does not link with this build's compiler and standard library: build it from source with -DLEXER_GTEST_SOURCE_DIR=/usr/src/googletest (Debian and Ubuntu: package googletest), or configure with -DBUILD_TESTING=OFF")
  endif()
endfunction()

if(LEXER_GTEST_SOURCE_DIR)
  if(NOT EXISTS "${LEXER_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "LEXER_GTEST_SOURCE_DIR=${LEXER_GTEST_SOURCE_DIR} holds no GoogleTest sources")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  # GoogleTest is a static library of the tests' own, also in a shared
  # build of ours: a GoogleTest DLL would need its own import settings.
  set(BUILD_SHARED_LIBS OFF)
  add_subdirectory("${LEXER_GTEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  unset(BUILD_SHARED_LIBS)
  foreach(library gtest gtest_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
  set(LEXER_HAVE_GTEST ON)
else()
  find_package(GTest QUIET)
  if(GTest_FOUND)
    lexer_check_installed_gtest()
    set(LEXER_HAVE_GTEST ON)
  else()
    message(STATUS "GoogleTest not found, so the tests are not built: install it (Debian and Ubuntu: bash .ci/install-deps.sh test) and configure again; CTest lists them as skipped")
  endif()
endif()
