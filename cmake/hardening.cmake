# SPDX-License-Identifier: MIT
# Debian's hardening flags, for a build that makes the Debian packages:
# what dpkg-buildflags gives with every hardening feature asked for
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all): the stack protector, format
# checks and _FORTIFY_SOURCE for the compiler, relro and now (bind at load
# time) for the linker. Its optimisation and debug flags (-O2 -g) are left
# out: the build type chooses those. On by default in a native Linux build
# under the prefix /usr, where dpkg-buildflags is at hand; every target of
# the build gets them.
set(lexer_hardening_default OFF)
find_program(LEXER_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(LEXER_DPKG_BUILDFLAGS)
if(LEXER_DPKG_BUILDFLAGS AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING
   AND CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND NOT LEXER_SANITIZE)
  set(lexer_hardening_default ON)
endif()
option(LEXER_HARDENING "Build with Debian's hardening flags, as dpkg-buildflags gives them" ${lexer_hardening_default})

if(LEXER_HARDENING)
  if(NOT LEXER_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "LEXER_HARDENING needs dpkg-buildflags (Debian and Ubuntu: apt-get install dpkg-dev)")
  endif()
  set(lexer_hardening_compile "")
  set(lexer_hardening_link "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the sources, so that -ffile-prefix-map writes their paths
    # as relative ones.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${LEXER_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${rc})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g[0-9]*|-O[0-9sgz]?)$")
    if(kind STREQUAL "LDFLAGS")
      list(APPEND lexer_hardening_link ${flags})
    else()
      list(APPEND lexer_hardening_compile ${flags})
    endif()
  endforeach()
  add_compile_options(${lexer_hardening_compile})
  add_link_options(${lexer_hardening_link})
  list(JOIN lexer_hardening_compile " " shown_compile)
  list(JOIN lexer_hardening_link " " shown_link)
  message(STATUS "Debian's hardening flags: ${shown_compile}; linker: ${shown_link}")
endif()
