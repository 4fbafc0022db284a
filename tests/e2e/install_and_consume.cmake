# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.install.* tests: installs the build in
# BUILD_DIR into a fresh prefix, checks what was installed, runs the
# installed program, then builds and runs the consumer project in
# CONSUMER_SOURCE_DIR against the prefix, with this build's compiler, flags
# and toolchain: through find_package (CONSUME=package) or with the flags
# that pkg-config gives for lexer.pc (CONSUME=pkg-config). Needs no network:
# the consumer finds nothing but the package in the prefix. The scratch
# folder is removed whether the test passes or fails.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(BUILD_DIR CONSUMER_SOURCE_DIR FIXTURE_DIR INSTALL_BINDIR INSTALL_LIBDIR
                  INSTALL_INCLUDEDIR INSTALL_DOCDIR PROGRAM_NAME LIBRARY_FILES CONSUME)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_common.cmake)
set(prefix "${work}/prefix")

# 1. Install.
run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    ${config_args})

# 2. Exactly the program, the library, the header, the package files and
#    the documents.
include(${CMAKE_CURRENT_LIST_DIR}/install_tree.cmake)
set(cmakedir "${INSTALL_LIBDIR}/cmake/lexer")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}"
     "${prefix}/*")
file(GLOB per_config_targets LIST_DIRECTORIES false RELATIVE "${prefix}/${cmakedir}"
     "${prefix}/${cmakedir}/lexerTargets-*.cmake")
expected_install_tree(expected ${per_config_targets})
expect_files("installed files" "${installed}" "${expected}")
file(SHA256 "${prefix}/${INSTALL_INCLUDEDIR}/lexer/lexer.h" installed_header)
file(SHA256 "${BUILD_DIR}/include/lexer/lexer.h" built_header)
if(NOT installed_header STREQUAL built_header)
  fail("the installed lexer/lexer.h differs from the one the build uses")
endif()

# 3. The installed program gives the whole transcript of an empty program.
expect_installed_transcript("${prefix}")

if(CONSUME STREQUAL "package")
  # 4. A separate project finds the package in the prefix and nowhere else.
  list(APPEND consumer_args "-DCMAKE_PREFIX_PATH=${prefix}")
  if(NOT "${TOOLCHAIN_FILE}" STREQUAL "")
    # A cross toolchain searches only below its roots.
    list(APPEND consumer_args "-DCMAKE_FIND_ROOT_PATH=${prefix}")
  endif()
  if(NOT "${CONFIG}" STREQUAL "")
    list(APPEND consumer_args "-DCMAKE_BUILD_TYPE=${CONFIG}")
  endif()
  set(consumer_build "${work}/consumer-build")
  run(ignored "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}"
      -B "${consumer_build}" ${consumer_args})
  file(STRINGS "${consumer_build}/CMakeCache.txt" found_dir REGEX "^lexer_DIR:")
  if(NOT found_dir STREQUAL "lexer_DIR:PATH=${prefix}/${cmakedir}")
    fail("the consumer found the package elsewhere: ${found_dir}")
  endif()
  run(ignored "${CMAKE_COMMAND}" --build "${consumer_build}" ${config_args})
  find_consumer(consumer_exe "${consumer_build}")
  expect_consumer_output("${consumer_exe}")

  # A request for another major version must be turned down.
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}"
      -B "${work}/wrong-version-build" ${consumer_args}
      -DLEXER_REQUIRED_VERSION=2.0
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "compatible[ \n]+with[ \n]+requested[ \n]+version[ \n]+\"2\.0\"")
    fail("find_package(lexer 2.0) did not turn down version 1 of the package "
         "(status ${rc})\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
elseif(CONSUME STREQUAL "pkg-config")
  # 4. The consumer compiled and linked by hand, with nothing but the flags
  # pkg-config gives for the installed lexer.pc.
  if("${PKG_CONFIG}" STREQUAL "")
    fail("no pkg-config program given (-D PKG_CONFIG=...)")
  endif()
  # Linked by hand, the consumer finds a shared library the way its user's
  # program would: on the loader's search path (the DLL beside the programs
  # on Windows, found through PATH).
  add_library_search_path("${prefix}/${INSTALL_LIBDIR}")
  add_library_search_path("${prefix}/${INSTALL_BINDIR}")
  set(ENV{PKG_CONFIG_PATH} "${prefix}/${INSTALL_LIBDIR}/pkgconfig")
  set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${INSTALL_LIBDIR}/pkgconfig")
  run(version "${PKG_CONFIG}" --modversion lexer)
  string(STRIP "${version}" version)
  if(NOT version STREQUAL "${EXPECTED_VERSION}")
    fail("pkg-config gives version '${version}', the project is ${EXPECTED_VERSION}")
  endif()
  run(cflags "${PKG_CONFIG}" --cflags lexer)
  run(libs "${PKG_CONFIG}" --libs lexer)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(linker_flags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
  set(consumer_exe "${work}/lexer_consumer${EXECUTABLE_SUFFIX}")
  run(ignored "${CXX_COMPILER}" ${cxx_flags} -std=c++17
      -DLEXER_CONSUMER_CPLUSPLUS=201703L ${cflags}
      "${CONSUMER_SOURCE_DIR}/main.cpp" -o "${consumer_exe}" ${linker_flags} ${libs})
  expect_consumer_output("${consumer_exe}")
else()
  fail("CONSUME must be package or pkg-config, not '${CONSUME}'")
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "installed, found and used the lexer package (${CONSUME})")
