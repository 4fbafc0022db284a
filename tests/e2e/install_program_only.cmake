# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.install.program_only test: the README's
# first command builds the program alone (--target lexer_program), and an
# install after it must install what that build built and nothing it did
# not: configures the sources in SOURCE_DIR afresh in a scratch folder, with
# this build's compiler, flags, toolchain, library type and prefix
# (INSTALL_PREFIX), builds lexer_program alone, installs it into a fresh
# prefix, and checks the tree (no language server, whatever this build
# has) and the installed program's transcript of an empty program.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(SOURCE_DIR INSTALL_PREFIX FIXTURE_DIR INSTALL_BINDIR INSTALL_LIBDIR
                  INSTALL_INCLUDEDIR INSTALL_DOCDIR PROGRAM_NAME LIBRARY_FILES)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_common.cmake)
set(build "${work}/build")
set(prefix "${work}/prefix")

set(build_type_args)
if(NOT "${CONFIG}" STREQUAL "")
  set(build_type_args "-DCMAKE_BUILD_TYPE=${CONFIG}")
endif()
# A build whose standard library the installed GoogleTest was not built for
# (libc++, -m32) names the sources to build it from, as this one does: the
# configure checks it, since the tests are on by default.
if(NOT "${GTEST_SOURCE_DIR}" STREQUAL "")
  list(APPEND build_type_args "-DLEXER_GTEST_SOURCE_DIR=${GTEST_SOURCE_DIR}")
endif()
run(ignored "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" ${consumer_args}
    ${build_type_args} "-DCMAKE_INSTALL_PREFIX=${INSTALL_PREFIX}")
run(ignored "${CMAKE_COMMAND}" --build "${build}" --target lexer_program --parallel 2 ${config_args})
run(ignored "${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}" ${config_args})

# What a build of the program installs, the language server left out.
include(${CMAKE_CURRENT_LIST_DIR}/install_tree.cmake)
set(cmakedir "${INSTALL_LIBDIR}/cmake/lexer")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
file(GLOB per_config_targets LIST_DIRECTORIES false RELATIVE "${prefix}/${cmakedir}"
     "${prefix}/${cmakedir}/lexerTargets-*.cmake")
set(SERVER_NAME "")
expected_install_tree(expected ${per_config_targets})
expect_files("installed files after a build of the program alone" "${installed}" "${expected}")

expect_installed_transcript("${prefix}")

file(REMOVE_RECURSE "${work}")
message(STATUS "a build of the program alone installs what it built")
