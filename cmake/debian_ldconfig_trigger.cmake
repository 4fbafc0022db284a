# SPDX-License-Identifier: MIT
# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# in the Debian package CPACK_LEXER_LDCONFIG_PACKAGE, which holds the shared
# library, the postinst and postrm scripts that CPack writes to run
# ldconfig are replaced by the trigger "activate-noawait ldconfig", which
# has dpkg run it once for all the packages it installs, as Debian's
# packages do. The package is unpacked and built again with dpkg-deb.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT name MATCHES "^${CPACK_LEXER_LDCONFIG_PACKAGE}_.*\\.deb$")
    continue()
  endif()
  if(NOT CPACK_LEXER_DPKG_DEB)
    message(FATAL_ERROR "dpkg-deb not found: ${name} keeps its ldconfig scripts")
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${CPACK_LEXER_DPKG_DEB}" -R "${package}" "${tree}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  file(WRITE "${tree}/DEBIAN/triggers" "activate-noawait ldconfig\n")
  file(CHMOD "${tree}/DEBIAN/triggers" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND "${CPACK_LEXER_DPKG_DEB}" --root-owner-group -b "${tree}" "${package}"
    RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${package} again")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
