# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.package.contents test: makes the packages of
# the build in BUILD_DIR with CPack into a scratch folder and checks what
# each holds: the .tar.gz the install tree under lexer-<version>-<system>/,
# and, with DEB=ON, the Debian packages lexer, liblexer-dev and (SHARED=ON)
# liblexer1 the install tree under /usr between them (dpkg-deb -c), each
# with its name, a maintainer as Name <address>, and its dependencies, the
# runtime package with a symbols file that lists what its library exports;
# with LINTIAN, lintian -I --pedantic finds nothing to say of them, not
# even an informational or pedantic tag.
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
  require_variables(DPKG_DEB SHARED)
  # The install tree split as Debian splits a library: the program with its
  # manual page and documents; the shared library (a shared build only);
  # and everything else, the files to build against it.
  set(packages lexer liblexer-dev)
  if(SHARED)
    list(APPEND packages liblexer1)
  endif()
  foreach(package IN LISTS packages)
    set(expected_${package})
  endforeach()
  foreach(file IN LISTS expected)
    if(file MATCHES "^(${INSTALL_BINDIR}/|share/man/|share/doc/lexer/)")
      list(APPEND expected_lexer "${file}")
    elseif(SHARED AND file MATCHES "(\\.so\\.[0-9]|^share/doc/liblexer1/)")
      list(APPEND expected_liblexer1 "${file}")
    else()
      list(APPEND expected_liblexer-dev "${file}")
    endif()
  endforeach()

  set(debs)
  foreach(package IN LISTS packages)
    file(GLOB deb "${work}/${package}_${VERSION}_*.deb")
    list(LENGTH deb n)
    if(NOT n EQUAL 1)
      fail("cpack made ${n} Debian packages ${package}_${VERSION}_*.deb")
    endif()
    list(APPEND debs "${deb}")
    # dpkg-deb -c lists like tar -tv: the name is the last field, followed
    # by " -> target" for a link; only files and links are compared.
    run(listing "${DPKG_DEB}" -c "${deb}")
    string(REPLACE "\n" ";" entries "${listing}")
    set(files)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^[-l][^ ]* +[^ ]+ +[0-9]+ +[^ ]+ +[^ ]+ +\\./usr/([^ ]+)( -> .*)?$")
        list(APPEND files "${CMAKE_MATCH_1}")
      elseif(entry MATCHES "^[-l]")
        fail("${deb} holds a file outside /usr: ${entry}")
      endif()
    endforeach()
    list(SORT expected_${package})
    expect_files("files in the Debian package ${package}" "${files}" "${expected_${package}}")

    foreach(field Package Version Maintainer Depends)
      run(value "${DPKG_DEB}" -f "${deb}" ${field})
      string(STRIP "${value}" ${field})
    endforeach()
    if(NOT Package STREQUAL package OR NOT Version STREQUAL "${VERSION}"
       OR NOT Maintainer MATCHES "^[^<>@]+ <[^<> ]+@[^<> ]+\\.[^<> ]+>$")
      fail("the Debian package ${package} is '${Package}' version '${Version}' by '${Maintainer}'")
    endif()
    # Binaries need the C and C++ runtimes, whatever else the build adds
    # (the sanitizers' runtimes, say); what uses the shared library needs
    # the package of that very version.
    set(dependencies)
    if(package STREQUAL "lexer" OR package STREQUAL "liblexer1")
      list(APPEND dependencies libc6 "libstdc\\+\\+6")
    endif()
    if(SHARED AND NOT package STREQUAL "liblexer1")
      list(APPEND dependencies "liblexer1 \\(= ${VERSION}\\)")
    endif()
    foreach(dependency IN LISTS dependencies)
      if(NOT Depends MATCHES "(^|, )${dependency}( |,|$)")
        fail("the Debian package ${package} does not depend on ${dependency}: Depends: ${Depends}")
      endif()
    endforeach()
  endforeach()

  # The symbols file lists every function the shared library exports.
  if(SHARED)
    file(GLOB runtime_deb "${work}/liblexer1_${VERSION}_*.deb")
    run(ignored "${DPKG_DEB}" -e "${runtime_deb}" "${work}/liblexer1-control")
    run(ignored "${DPKG_DEB}" -x "${runtime_deb}" "${work}/liblexer1-files")
    file(STRINGS "${work}/liblexer1-control/symbols" symbols_lines)
    list(POP_FRONT symbols_lines header)
    if(NOT header MATCHES "^liblexer\\.so\\.1 liblexer1 #MINVER#$")
      fail("the symbols file of liblexer1 begins '${header}'")
    endif()
    set(listed)
    foreach(line IN LISTS symbols_lines)
      if(line MATCHES "^ ([^ @]+)@Base ${VERSION}$")
        list(APPEND listed "${CMAKE_MATCH_1}")
      elseif(NOT line MATCHES "^\\* Build-Depends-Package: liblexer-dev$")
        fail("unexpected line in the symbols file of liblexer1: '${line}'")
      endif()
    endforeach()
    file(GLOB_RECURSE shipped "${work}/liblexer1-files/*/liblexer.so.1.*")
    run(listing "${NM}" -D --defined-only "${shipped}")
    string(REGEX MATCHALL "[0-9a-f]+ [TW] [^\n]+" exported "${listing}")
    list(TRANSFORM exported REPLACE "^[0-9a-f]+ [TW] " "")
    list(SORT exported)
    list(SORT listed)
    if(NOT listed STREQUAL exported OR listed STREQUAL "")
      fail("the symbols file of liblexer1 lists\n  ${listed}\nthe library exports\n  ${exported}")
    endif()
  endif()

  # Debian's policy, as lintian checks it: not a tag, down to the
  # informational and pedantic ones.
  if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" -I --pedantic --fail-on error,warning,info,pedantic ${debs}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EWIPXO]: ")
      fail("lintian -I --pedantic finds the Debian packages wanting (${rc}):\n${out}${err}")
    endif()
  endif()
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "the packages hold the install tree")
