# Run with cmake -P by the lexer_install_and_consume test: installs the build
# in BUILD_DIR into a fresh prefix, checks what was installed, runs the
# installed program, then configures, builds and runs the project in
# CONSUMER_SOURCE_DIR against the prefix. Needs no network: the consumer
# finds nothing but the package in the prefix. The scratch folder is removed
# whether the test passes or fails.
cmake_minimum_required(VERSION 3.20)

foreach(var BUILD_DIR WORK_ROOT CONSUMER_SOURCE_DIR FIXTURE_DIR SOURCE_DIR
            INSTALL_BINDIR INSTALL_LIBDIR INSTALL_INCLUDEDIR GENERATOR
            CXX_COMPILER PROGRAM_NAME LIBRARY_NAME)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "install_and_consume.cmake needs -D ${var}=...")
  endif()
endforeach()

string(RANDOM LENGTH 10 ALPHABET 0123456789abcdef run_tag)
set(work "${WORK_ROOT}/install-test-${run_tag}")
set(prefix "${work}/prefix")
set(consumer_build "${work}/consumer-build")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

macro(fail)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR ${ARGN})
endmacro()

# Runs a command that must succeed; its standard output ends up in
# ${out_var}.
function(run out_var)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    fail("command failed (${rc}): ${shown}\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

set(config_args)
if(NOT "${CONFIG}" STREQUAL "")
  set(config_args --config "${CONFIG}")
endif()

# 1. Install.
run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    ${config_args})

# 2. Exactly the program, the library, the header and the package files.
set(cmakedir "${INSTALL_LIBDIR}/cmake/lexer")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}"
     "${prefix}/*")
list(SORT installed)
file(GLOB per_config_targets LIST_DIRECTORIES false RELATIVE "${prefix}"
     "${prefix}/${cmakedir}/lexerTargets-*.cmake")
set(expected
  "${INSTALL_BINDIR}/${PROGRAM_NAME}"
  "${INSTALL_INCLUDEDIR}/lexer/lexer.h"
  "${INSTALL_LIBDIR}/${LIBRARY_NAME}"
  "${cmakedir}/lexerConfig.cmake"
  "${cmakedir}/lexerConfigVersion.cmake"
  "${cmakedir}/lexerTargets.cmake"
  ${per_config_targets})
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_shown "${installed}")
  string(REPLACE ";" "\n  " expected_shown "${expected}")
  fail("installed files:\n  ${installed_shown}\nexpected:\n  ${expected_shown}")
endif()
file(SHA256 "${prefix}/${INSTALL_INCLUDEDIR}/lexer/lexer.h" installed_header)
file(SHA256 "${SOURCE_DIR}/lexer/lexer.h" source_header)
if(NOT installed_header STREQUAL source_header)
  fail("the installed lexer/lexer.h differs from the source header")
endif()

# 3. The installed program gives the whole transcript of an empty program.
execute_process(COMMAND "${prefix}/${INSTALL_BINDIR}/${PROGRAM_NAME}"
  INPUT_FILE "${FIXTURE_DIR}/fixtures/empty_program.in"
  RESULT_VARIABLE rc OUTPUT_VARIABLE program_out ERROR_VARIABLE program_err)
file(READ "${FIXTURE_DIR}/sample_analysis.out" sample)
file(READ "${FIXTURE_DIR}/fixtures/empty_program.out" rest)
set(program_expected "${sample}${rest}")
if(NOT rc EQUAL 0 OR NOT program_err STREQUAL ""
   OR NOT program_out STREQUAL program_expected)
  fail("installed program: status ${rc}\n--- stdout:\n${program_out}\n"
       "--- expected:\n${program_expected}\n--- stderr:\n${program_err}")
endif()

# 4. A separate project finds the package in the prefix and nowhere else.
set(consumer_args
  -G "${GENERATOR}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_PREFIX_PATH=${prefix}"
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DFETCHCONTENT_FULLY_DISCONNECTED=ON)
if(NOT "${MAKE_PROGRAM}" STREQUAL "")
  list(APPEND consumer_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
if(NOT "${CONFIG}" STREQUAL "")
  list(APPEND consumer_args "-DCMAKE_BUILD_TYPE=${CONFIG}")
endif()

run(ignored "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}"
    -B "${consumer_build}" ${consumer_args})
file(STRINGS "${consumer_build}/CMakeCache.txt" found_dir REGEX "^lexer_DIR:")
if(NOT found_dir STREQUAL "lexer_DIR:PATH=${prefix}/${cmakedir}")
  fail("the consumer found the package elsewhere: ${found_dir}")
endif()
run(ignored "${CMAKE_COMMAND}" --build "${consumer_build}" ${config_args})

set(consumer_exe "${consumer_build}/lexer_consumer")
if(NOT EXISTS "${consumer_exe}" AND NOT "${CONFIG}" STREQUAL "")
  set(consumer_exe "${consumer_build}/${CONFIG}/lexer_consumer")
endif()
run(consumer_out "${consumer_exe}")
file(READ "${CONSUMER_SOURCE_DIR}/expected_output.txt" consumer_expected)
if(NOT consumer_out STREQUAL consumer_expected)
  fail("consumer output:\n${consumer_out}\nexpected:\n${consumer_expected}")
endif()

# A request for another major version must be turned down.
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}"
    -B "${work}/wrong-version-build" ${consumer_args}
    -DLEXER_REQUIRED_VERSION=2.0
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "compatible[ \n]+with[ \n]+requested[ \n]+version[ \n]+\"2\.0\"")
  fail("find_package(lexer 2.0) did not turn down version 1 of the package "
       "(status ${rc})\n--- stdout:\n${out}\n--- stderr:\n${err}")
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "installed, found and used the lexer package")
