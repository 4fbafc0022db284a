# SPDX-License-Identifier: MIT
# Packages of the install tree, made with CPack:
#
#   cmake --build <build> && cd <build> && cpack
#
# makes lexer-<version>-<system>.tar.gz, the whole install tree under a
# folder of that name. On Debian or Ubuntu, in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (the library then goes to the multiarch
# folder, lib/<multiarch>), it also makes the Debian packages of the three
# install components, as Debian splits a library:
#
#   lexer_<version>_<arch>.deb         component program: the program and
#                                      lexer(1), and whatever else is
#                                      installed with that component
#   liblexer1_<version>_<arch>.deb     component runtime: liblexer.so.1
#                                      (a shared build only)
#   liblexer-dev_<version>_<arch>.deb  component development: the header,
#                                      the static archive or the link
#                                      liblexer.so, the CMake package and
#                                      lexer.pc
#
# Each holds its machine-readable copyright file and a Debian changelog in
# /usr/share/doc/<package>/, its binaries stripped, and depends on what
# dpkg-shlibdeps finds its binaries need, and on liblexer1 of the same
# version where it uses it.

set(CPACK_PACKAGE_NAME lexer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Who answers for the packages, in Debian's "Name <address>" form.
set(LEXER_PACKAGE_MAINTAINER
  "Seed 6c84d955 maintainers <maintainers@users.noreply.c-seed-6c84d955.example>")
set(CPACK_PACKAGE_VENDOR "Seed 6c84d955 maintainers")
set(CPACK_PACKAGE_CONTACT "${LEXER_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION
  "A console program that performs the lexical analysis of programs in a small statement language, and the C++ library it is built on.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# The packages are of the install tree only, and are written where cpack
# runs (or where -B puts them). Installed programs and shared libraries are
# stripped.
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_GENERATOR TGZ)
set(CPACK_STRIP_FILES ON)

# The Debian packages, where dpkg-shlibdeps can give their dependencies
# (CPack picks the files to give it with the file program), for a build of
# the host's own architecture (not a cross build, not -m32 on a 64-bit
# host) under /usr.
find_program(LEXER_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(LEXER_DPKG_ARCHITECTURE dpkg-architecture)
find_program(LEXER_FILE_PROGRAM file)
mark_as_advanced(LEXER_DPKG_SHLIBDEPS LEXER_DPKG_ARCHITECTURE LEXER_FILE_PROGRAM)
# Where they cannot be made, lexer_no_deb says why: cpack -G DEB then
# fails with that reason instead of making one package of everything, and
# LEXER_REQUIRE_DEB=ON, which asks for them, stops the configure.
option(LEXER_REQUIRE_DEB "Stop the configure unless cpack can make the Debian packages" OFF)
set(lexer_no_deb "")
set(lexer_deb_bits "")
math(EXPR lexer_pointer_bits "${CMAKE_SIZEOF_VOID_P} * 8")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING)
  set(lexer_no_deb "the Debian packages are made in a native Linux build, not for ${CMAKE_SYSTEM_NAME}")
  set(LEXER_NO_DEB_SHORT "not a native Linux build")
elseif(NOT LEXER_DPKG_SHLIBDEPS OR NOT LEXER_DPKG_ARCHITECTURE)
  set(lexer_no_deb "dpkg-shlibdeps not found: install it (Debian and Ubuntu: bash .ci/install-deps.sh deb, or apt-get install dpkg-dev file) and configure again")
  set(LEXER_NO_DEB_SHORT "dpkg-shlibdeps not found")
elseif(NOT LEXER_FILE_PROGRAM)
  set(lexer_no_deb "the file program not found: install it (Debian and Ubuntu: bash .ci/install-deps.sh deb, or apt-get install file) and configure again")
  set(LEXER_NO_DEB_SHORT "file not found")
elseif(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(lexer_no_deb "the Debian packages are made in a build configured with -DCMAKE_INSTALL_PREFIX=/usr, not ${CMAKE_INSTALL_PREFIX}")
  set(LEXER_NO_DEB_SHORT "not under the prefix /usr")
elseif(NOT LEXER_GZIP)
  set(lexer_no_deb "gzip not found: install it and configure again")
  set(LEXER_NO_DEB_SHORT "gzip not found")
elseif(NOT TARGET lexer_program)
  set(lexer_no_deb "the Debian packages are made in a build of the program (LEXER_BUILD_PROGRAM=ON)")
  set(LEXER_NO_DEB_SHORT "no program built")
else()
  execute_process(COMMAND ${LEXER_DPKG_ARCHITECTURE} -qDEB_HOST_ARCH_BITS
    OUTPUT_VARIABLE lexer_deb_bits OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT lexer_deb_bits STREQUAL lexer_pointer_bits)
    set(lexer_no_deb "the Debian packages are made for the host's architecture (${lexer_deb_bits}-bit), not a ${lexer_pointer_bits}-bit build")
    set(LEXER_NO_DEB_SHORT "not the host architecture")
  endif()
endif()
if(lexer_no_deb)
  if(LEXER_REQUIRE_DEB)
    # Indented, so that CMake prints it as the one line it is.
    message(FATAL_ERROR " cpack cannot make the Debian packages: ${lexer_no_deb}")
  endif()
  message(STATUS "cpack makes no Debian package: ${lexer_no_deb}")
endif()
set(CPACK_LEXER_NO_DEB "${lexer_no_deb}")
set(LEXER_DEBIAN_PACKAGES "")
if(NOT lexer_no_deb)
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LEXER_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(lexer_dep "(= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME lexer)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "lexical analysis of a small statement language
The console program lexer reads a program in a small statement language,
one line at a time, and reports every token of every line with the label of
its category: keywords, identifiers, numbers, strings, operators and
punctuation.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblexer-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "lexical analysis of a small statement language (development files)
The C++ library behind the console program lexer: it splits the lines of a
program in a small statement language into tokens and gives each token its
category. This package holds the header lexer/lexer.h, the library to link
against, a CMake package (find_package(lexer)) and a pkg-config file.")
  set(CPACK_COMPONENTS_ALL program development)
  set(LEXER_DEBIAN_PACKAGES lexer liblexer-dev)
  if(lexer_library_type STREQUAL "SHARED_LIBRARY")
    list(APPEND CPACK_COMPONENTS_ALL runtime)
    list(APPEND LEXER_DEBIAN_PACKAGES liblexer1)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liblexer${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "lexical analysis of a small statement language (shared library)
The C++ library behind the console program lexer: it splits the lines of a
program in a small statement language into tokens and gives each token its
category. This package holds the shared library.")
    # A shlibs file, so that the packages built against liblexer.so.1
    # depend on this package (only the runtime package has a shared
    # library to list). The loader's cache is brought up to date by a
    # trigger, as Debian asks, instead of the maintainer scripts that CPack
    # writes to run ldconfig: debian_ldconfig_trigger.cmake puts the one in
    # place of the others once the package is made.
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
    # And a symbols file, written after each link of the library from what
    # it exports (debian_symbols.cmake).
    set(lexer_symbols_file "${PROJECT_BINARY_DIR}/debian/liblexer${PROJECT_VERSION_MAJOR}-control/symbols")
    add_custom_command(TARGET lexer_library POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:lexer_library>
        -DSONAME=$<TARGET_SONAME_FILE_NAME:lexer_library>
        -DPACKAGE=liblexer${PROJECT_VERSION_MAJOR} -DDEV_PACKAGE=liblexer-dev -DVERSION=${PROJECT_VERSION}
        -DOUTPUT=${lexer_symbols_file}
        -P ${PROJECT_SOURCE_DIR}/cmake/debian_symbols.cmake
      VERBATIM)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${lexer_symbols_file}")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    find_program(LEXER_DPKG_DEB dpkg-deb)
    mark_as_advanced(LEXER_DPKG_DEB)
    set(CPACK_LEXER_DPKG_DEB "${LEXER_DPKG_DEB}")
    set(CPACK_LEXER_LDCONFIG_PACKAGE "liblexer${PROJECT_VERSION_MAJOR}")
    list(APPEND CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/debian_ldconfig_trigger.cmake")
    # dpkg-shlibdeps finds the library it is packaging at the same time in
    # the build tree, and no package for it, so the packages that use it
    # say so themselves.
    get_target_property(lexer_library_dir lexer::lexer BINARY_DIR)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${lexer_library_dir}")
    set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "liblexer${PROJECT_VERSION_MAJOR} ${lexer_dep}")
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "liblexer${PROJECT_VERSION_MAJOR} ${lexer_dep}")
  endif()

  # Each package's copyright file (the licence, in Debian's machine-readable
  # form) and its changelog, compressed as Debian wants it (gzip -9n). The
  # changelog's date is the build's, or SOURCE_DATE_EPOCH when that is set.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE lexer_licence_lines)
  list(FILTER lexer_licence_lines INCLUDE REGEX "^Copyright ")
  list(GET lexer_licence_lines 0 lexer_copyright_line)
  string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" lexer_copyright_holder "${lexer_copyright_line}")
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE lexer_licence)
  string(REGEX REPLACE "^.*\nPermission is hereby" "Permission is hereby" lexer_licence_text "${lexer_licence}")
  string(STRIP "${lexer_licence_text}" lexer_licence_text)
  string(REGEX REPLACE "\n\n" "\n.\n" lexer_licence_text "${lexer_licence_text}")
  string(REGEX REPLACE "\n" "\n " lexer_licence_text "${lexer_licence_text}")
  string(TIMESTAMP lexer_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  foreach(package IN LISTS LEXER_DEBIAN_PACKAGES)
    if(package STREQUAL "lexer")
      set(component program)
    elseif(package STREQUAL "liblexer-dev")
      set(component development)
    else()
      set(component runtime)
    endif()
    set(dir "${PROJECT_BINARY_DIR}/debian/${package}")
    file(WRITE "${dir}/copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: lexer

Files: *
Copyright: ${lexer_copyright_holder}
License: Expat
 ${lexer_licence_text}
")
    file(WRITE "${dir}/changelog" "${package} (${PROJECT_VERSION}) unstable; urgency=medium

  * Version ${PROJECT_VERSION}; the changes are in CHANGELOG.md, installed
    with the program in /usr/share/doc/lexer/.

 -- ${LEXER_PACKAGE_MAINTAINER}  ${lexer_changelog_date}
")
    execute_process(COMMAND ${LEXER_GZIP} -9nf "${dir}/changelog" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${dir}/changelog")
    endif()
    install(FILES "${dir}/copyright" "${dir}/changelog.gz"
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()

# Each Debian package has a summary line of its own, the first line of its
# description, so the project's summary is not put before it there. A
# build that cannot make them makes none.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}" [=[
if(CPACK_GENERATOR STREQUAL "DEB")
  if(CPACK_LEXER_NO_DEB)
    message(FATAL_ERROR "cpack makes no Debian package in this build: ${CPACK_LEXER_NO_DEB}")
  endif()
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
]=])

# include(CPack) leaves CPACK_GENERATOR holding the source generators, so
# the tests read the binary ones from here.
set(LEXER_CPACK_GENERATORS ${CPACK_GENERATOR})
include(CPack)
