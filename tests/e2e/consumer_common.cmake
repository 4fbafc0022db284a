# SPDX-License-Identifier: MIT
# Shared by the scripts that build a consumer project against this build:
# a scratch folder, a fail() that removes it, run() for commands that must
# succeed, and the arguments that give the consumer this build's compiler,
# flags, standard library, toolchain file and generator.
#
# Expects WORK_ROOT, GENERATOR, CXX_COMPILER, and optionally MAKE_PROGRAM,
# CONFIG, CXX_FLAGS, EXE_LINKER_FLAGS, SHARED_LIBS, TOOLCHAIN_FILE, EMULATOR (a list,
# such as wine and its options for a Windows build) and RUNTIME_DIRS (the
# folders of the C++ runtime DLLs a MinGW-w64 DLL build runs with).

require_variables(WORK_ROOT GENERATOR CXX_COMPILER)

# Folders where the programs run from here find shared libraries: the
# loader's search path of each kind of system, wine's included, so that a
# program built against a shared library outside the standard places runs
# as its user would run it.
function(add_library_search_path dir)
  if(CMAKE_HOST_WIN32)
    set(ENV{PATH} "${dir};$ENV{PATH}")
  else()
    foreach(var LD_LIBRARY_PATH DYLD_LIBRARY_PATH)
      if("$ENV{${var}}" STREQUAL "")
        set(ENV{${var}} "${dir}")
      else()
        set(ENV{${var}} "${dir}:$ENV{${var}}")
      endif()
    endforeach()
  endif()
  if("$ENV{WINEPATH}" STREQUAL "")
    set(ENV{WINEPATH} "${dir}")
  else()
    set(ENV{WINEPATH} "${dir};$ENV{WINEPATH}")
  endif()
endfunction()
foreach(dir IN LISTS RUNTIME_DIRS)
  add_library_search_path("${dir}")
endforeach()

set(scratch_kind consumer)
include(${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cmake)

set(config_args)
if(NOT "${CONFIG}" STREQUAL "")
  set(config_args --config "${CONFIG}")
endif()

set(consumer_args
  -G "${GENERATOR}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DFETCHCONTENT_FULLY_DISCONNECTED=ON)
# A consumer that builds the library's sources builds it as this build
# does, static or shared.
if(NOT "${SHARED_LIBS}" STREQUAL "")
  list(APPEND consumer_args "-DBUILD_SHARED_LIBS=${SHARED_LIBS}")
endif()
if(NOT "${TOOLCHAIN_FILE}" STREQUAL "")
  list(APPEND consumer_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
endif()
if(NOT "${MAKE_PROGRAM}" STREQUAL "")
  list(APPEND consumer_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()

# The consumer program is where the generator put it.
function(find_consumer out_var build_dir)
  foreach(candidate "${build_dir}/bin/lexer_consumer" "${build_dir}/bin/lexer_consumer.exe"
                    "${build_dir}/bin/${CONFIG}/lexer_consumer" "${build_dir}/bin/${CONFIG}/lexer_consumer.exe")
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      set(${out_var} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  fail("no lexer_consumer program in ${build_dir}")
endfunction()

# Runs the consumer program and compares its output with the expected
# report.
function(expect_consumer_output program)
  run(consumer_out ${EMULATOR} "${program}")
  file(READ "${CONSUMER_SOURCE_DIR}/expected_output.txt" consumer_expected)
  if(NOT consumer_out STREQUAL consumer_expected)
    fail("${program} wrote:\n${consumer_out}\nexpected:\n${consumer_expected}")
  endif()
endfunction()

# Runs the program installed in the prefix on an empty program and
# compares its whole transcript, byte for byte, with the fixtures'.
function(expect_installed_transcript prefix)
  execute_process(COMMAND ${EMULATOR} "${prefix}/${INSTALL_BINDIR}/${PROGRAM_NAME}"
    INPUT_FILE "${FIXTURE_DIR}/fixtures/empty_program.in"
    OUTPUT_FILE "${work}/program.out"
    RESULT_VARIABLE rc ERROR_VARIABLE program_err)
  file(READ "${work}/program.out" program_out HEX)
  file(READ "${FIXTURE_DIR}/sample_analysis.out" sample HEX)
  file(READ "${FIXTURE_DIR}/fixtures/empty_program.out" rest HEX)
  if(NOT rc EQUAL 0 OR NOT program_err STREQUAL ""
     OR NOT program_out STREQUAL "${sample}${rest}")
    fail("installed program: status ${rc}, output (hex):\n${program_out}\n"
         "--- expected (hex):\n${sample}${rest}\n--- stderr:\n${program_err}")
  endif()
endfunction()
