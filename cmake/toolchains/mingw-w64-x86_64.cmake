# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with MinGW-w64 (Debian and Ubuntu package
# g++-mingw-w64-x86-64-posix). The C++ runtime is linked statically, so
# lexer.exe runs on a Windows machine without MinGW's DLLs. A shared build
# (-DBUILD_SHARED_LIBS=ON, the library as a DLL) links it as DLLs instead:
# the library's DLL and the programs that use it must share one C++ runtime,
# one std::cout among others. Where wine is installed (Debian: wine64),
# CTest runs the programs and tests through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT BUILD_SHARED_LIBS)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Appended to, so that a project may add roots of its own (such as an
# installed prefix to find packages in) with -DCMAKE_FIND_ROOT_PATH=...
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(LEXER_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LEXER_WINE)
  # Quiet: wine's own diagnostics would mix with what the programs write
  # on standard error, which the tests compare whole.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${LEXER_WINE})
endif()
