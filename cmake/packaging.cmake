# SPDX-License-Identifier: MIT
# Packages of the install tree, made with CPack:
#
#   cmake --build <build> && cd <build> && cpack
#
# makes lexer-<version>-<system>.tar.gz, the install tree under a folder of
# that name, and on a Debian or Ubuntu system lexer_<version>_<arch>.deb,
# installed under /usr: the program, the library (static or shared, as the
# build is), the header, the CMake package, lexer.pc and the documents with
# the licence. The package depends on what dpkg-shlibdeps finds the program
# and the library need (libc6, libstdc++6, libgcc-s1).

set(CPACK_PACKAGE_NAME lexer)
set(CPACK_PACKAGE_VENDOR "the lexer authors")
set(CPACK_PACKAGE_CONTACT "the lexer authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "A console program that performs the lexical analysis of programs in a small statement language, and the C++ library it is built on.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# The packages are of the install tree only, and are written where cpack
# runs (or where -B puts them).
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_GENERATOR TGZ)

# A Debian package where dpkg-shlibdeps can give its dependencies (CPack
# picks the files to give it with the file program), for a build of the
# host's own architecture (not a cross build, not -m32 on a 64-bit host).
find_program(LEXER_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(LEXER_DPKG_ARCHITECTURE dpkg-architecture)
find_program(LEXER_FILE_PROGRAM file)
set(lexer_deb_bits "")
if(LEXER_DPKG_SHLIBDEPS AND LEXER_DPKG_ARCHITECTURE AND NOT CMAKE_CROSSCOMPILING
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(LEXER_FILE_PROGRAM)
    execute_process(COMMAND ${LEXER_DPKG_ARCHITECTURE} -qDEB_HOST_ARCH_BITS
      OUTPUT_VARIABLE lexer_deb_bits OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  else()
    message(STATUS "the file program not found, so cpack makes no .deb: install it (Debian and Ubuntu: file) and configure again")
  endif()
endif()
math(EXPR lexer_pointer_bits "${CMAKE_SIZEOF_VOID_P} * 8")
if(lexer_deb_bits STREQUAL lexer_pointer_bits)
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the lexer authors")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(lexer_library_type STREQUAL "SHARED_LIBRARY")
    # A shlibs file, so that packages built against liblexer.so.1 depend on
    # this package.
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  endif()
endif()

include(CPack)
