# SPDX-License-Identifier: MIT
# Cross build for 64-bit big-endian IBM Z (s390x) with clang, against the
# Debian cross packages libstdc++-12-dev-s390x-cross and
# binutils-s390x-linux-gnu. CTest runs the programs and tests through
# qemu-user (Debian package qemu-user), so the big-endian code paths are
# exercised on an x86-64 machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(lexer_cross_target s390x-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${lexer_cross_target})
set(CMAKE_CXX_COMPILER_TARGET ${lexer_cross_target})

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${lexer_cross_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(LEXER_QEMU_S390X qemu-s390x NO_CMAKE_FIND_ROOT_PATH)
if(LEXER_QEMU_S390X)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LEXER_QEMU_S390X} -L /usr/${lexer_cross_target})
endif()
