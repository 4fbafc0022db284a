# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.package.contents test: makes the packages of
# the build in BUILD_DIR with CPack into a scratch folder and checks what
# each holds: the .tar.gz the install tree under lexer-<version>-<system>/,
# and, with DEB=ON, the .deb the install tree under /usr (dpkg-deb -c), with
# the package's name, maintainer and the dependencies dpkg-shlibdeps found.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(BUILD_DIR WORK_ROOT CPACK VERSION INSTALL_BINDIR INSTALL_LIBDIR
                  INSTALL_INCLUDEDIR INSTALL_DOCDIR PROGRAM_NAME LIBRARY_FILES)

set(scratch_kind package)
include(${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/install_tree.cmake)

# The targets file of the build's configuration, as install(EXPORT) names it.
if("${CONFIG}" STREQUAL "")
  set(config_file lexerTargets-noconfig.cmake)
  set(config_args)
else()
  string(TOLOWER "${CONFIG}" config_lower)
  set(config_file lexerTargets-${config_lower}.cmake)
  set(config_args -C "${CONFIG}")
endif()
expected_install_tree(expected ${config_file})

run(ignored "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${work}" ${config_args})

# The archive: every file below one folder named for the package.
file(GLOB archives "${work}/lexer-${VERSION}-*.tar.gz")
list(LENGTH archives n)
if(NOT n EQUAL 1)
  fail("cpack made ${n} archives lexer-${VERSION}-*.tar.gz")
endif()
get_filename_component(top "${archives}" NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" top "${top}")
run(listing "${CMAKE_COMMAND}" -E tar tf "${archives}")
string(REPLACE "\n" ";" entries "${listing}")
set(files)
foreach(entry IN LISTS entries)
  if(entry STREQUAL "" OR entry MATCHES "/$")
    continue()
  endif()
  if(NOT entry MATCHES "^${top}/(.+)$")
    fail("${archives} holds ${entry} outside its folder ${top}/")
  endif()
  list(APPEND files "${CMAKE_MATCH_1}")
endforeach()
expect_files("files in ${top}.tar.gz" "${files}" "${expected}")

if(DEB)
  require_variables(DPKG_DEB)
  file(GLOB debs "${work}/lexer_${VERSION}_*.deb")
  list(LENGTH debs n)
  if(NOT n EQUAL 1)
    fail("cpack made ${n} Debian packages lexer_${VERSION}_*.deb")
  endif()
  # dpkg-deb -c lists like tar -tv: the name is the last field, followed by
  # " -> target" for a link; only files and links are compared.
  run(listing "${DPKG_DEB}" -c "${debs}")
  string(REPLACE "\n" ";" entries "${listing}")
  set(files)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^[-l][^ ]* +[^ ]+ +[0-9]+ +[^ ]+ +[^ ]+ +\\./usr/([^ ]+)( -> .*)?$")
      list(APPEND files "${CMAKE_MATCH_1}")
    elseif(entry MATCHES "^[-l]")
      fail("${debs} holds a file outside /usr: ${entry}")
    endif()
  endforeach()
  expect_files("files in the Debian package" "${files}" "${expected}")

  foreach(field Package Version Maintainer Depends)
    run(value "${DPKG_DEB}" -f "${debs}" ${field})
    string(STRIP "${value}" ${field})
  endforeach()
  if(NOT Package STREQUAL "lexer" OR NOT Version STREQUAL "${VERSION}"
     OR NOT Maintainer STREQUAL "the lexer authors")
    fail("the Debian package is '${Package}' version '${Version}' by '${Maintainer}'")
  endif()
  # The program and the library need the C and C++ runtimes, whatever else
  # the build adds (the sanitizers' runtimes, say).
  foreach(dependency libc6 libstdc\\+\\+6)
    if(NOT Depends MATCHES "(^|, )${dependency}( |,|$)")
      fail("the Debian package does not depend on ${dependency}: Depends: ${Depends}")
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "the packages hold the install tree")
