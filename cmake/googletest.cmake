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

if(LEXER_GTEST_SOURCE_DIR)
  if(NOT EXISTS "${LEXER_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "LEXER_GTEST_SOURCE_DIR=${LEXER_GTEST_SOURCE_DIR} holds no GoogleTest sources")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${LEXER_GTEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
  set(LEXER_HAVE_GTEST ON)
else()
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(LEXER_HAVE_GTEST ON)
  else()
    message(STATUS "GoogleTest not found, so the tests are not built: install it (Debian and Ubuntu: bash .ci/install-deps.sh test) and configure again")
  endif()
endif()
