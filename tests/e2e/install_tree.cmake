# SPDX-License-Identifier: MIT
# What an install of the build holds, relative to its prefix: the program,
# the header, the library's files, the CMake package (with the targets file
# of each configuration in TARGETS_CONFIG_FILES), lexer.pc, the manual page
# and the documents. Expects INSTALL_BINDIR, INSTALL_LIBDIR,
# INSTALL_INCLUDEDIR, INSTALL_DOCDIR, PROGRAM_NAME, LIBRARY_FILES (the
# library's files, as the build makes them) and MAN_PAGE; DEBIAN_DOCS adds
# the copyright file and changelog of each Debian package the build makes,
# in place of the licence;
# SERVER_NAME and SERVER_MAN_PAGE when the build has the language server.
function(expected_install_tree out_var)
  set(cmakedir "${INSTALL_LIBDIR}/cmake/lexer")
  set(expected
    "${INSTALL_BINDIR}/${PROGRAM_NAME}"
    "${INSTALL_INCLUDEDIR}/lexer/lexer.h"
    ${LIBRARY_FILES}
    "${INSTALL_LIBDIR}/pkgconfig/lexer.pc"
    "${INSTALL_DOCDIR}/CHANGELOG.md"
    "${INSTALL_DOCDIR}/README.md"
    "${cmakedir}/lexerConfig.cmake"
    "${cmakedir}/lexerConfigVersion.cmake"
    "${cmakedir}/lexerTargets.cmake"
    "${MAN_PAGE}")
  # A build that makes the Debian packages has the licence in their
  # copyright files instead.
  foreach(package IN LISTS DEBIAN_DOCS)
    list(APPEND expected "share/doc/${package}/copyright" "share/doc/${package}/changelog.gz")
  endforeach()
  if("${DEBIAN_DOCS}" STREQUAL "")
    list(APPEND expected "${INSTALL_DOCDIR}/LICENSE")
  endif()
  foreach(file IN LISTS ARGN)
    list(APPEND expected "${cmakedir}/${file}")
  endforeach()
  # SERVER_NAME, SERVER_MAN_PAGE: the language server and its page, where the build has them.
  if(SERVER_NAME)
    list(APPEND expected "${INSTALL_BINDIR}/${SERVER_NAME}" "${SERVER_MAN_PAGE}")
  endif()
  list(SORT expected)
  set(${out_var} "${expected}" PARENT_SCOPE)
endfunction()

# Fails, through fail(), when the list of files differs from the expected
# one, showing both.
function(expect_files what actual expected)
  list(SORT actual)
  if(NOT actual STREQUAL expected)
    string(REPLACE ";" "\n  " actual_shown "${actual}")
    string(REPLACE ";" "\n  " expected_shown "${expected}")
    fail("${what}:\n  ${actual_shown}\nexpected:\n  ${expected_shown}")
  endif()
endfunction()
