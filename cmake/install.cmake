# SPDX-License-Identifier: MIT
# Install rules and the CMake package.
#
#   cmake --install <build> --prefix <P>
#
# installs what the build built: the program as <P>/bin/lexer with its
# manual page lexer(1), the language server lexer-lsp with lexer-lsp(1)
# where it was built (a build of the program alone leaves it out), the
# library (static or shared), its header as <P>/include/lexer/lexer.h, a
# CMake package in <P>/<libdir>/cmake/lexer, a pkg-config file
# <P>/<libdir>/pkgconfig/lexer.pc and the licence, README and changes in
# <P>/share/doc/lexer, so that another project can write
#
#   find_package(lexer 1.2 REQUIRED)
#   target_link_libraries(app PRIVATE lexer::lexer)
#
# or compile with `pkg-config --cflags --libs lexer`, and include
# <lexer/lexer.h>. <libdir> is lib, or lib/<multiarch> for the prefix /usr
# on Debian (GNUInstallDirs).
#
# Every file belongs to one of three components, the packages of
# packaging.cmake: `program` (the program and its manual page; other
# programs of ours install into it too), `runtime` (the shared library
# itself) and `development` (the header, the static archive or the shared
# library's link for the linker, the CMake package and lexer.pc).

include(CMakePackageConfigHelpers)

set(LEXER_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/lexer")

# A sanitized library needs the sanitizer runtimes at link time; installed
# consumers get the flag from the package, the build tree has it already.
if(LEXER_SANITIZE)
  target_link_options(lexer_library INTERFACE
    "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
endif()

# Installs the manual page doc/NAME.1 with the program's component, the
# version filled in and compressed as Debian wants it where gzip is at hand
# (-n: no name or time in the file, so that the same page makes the same
# bytes). Sets INSTALLED_VAR to its path in the install tree and BUILT_VAR
# to the page as built. With a TARGET after them, the page is put in place
# when that program is built, and installed only then, so that an install
# after a build of some targets installs the pages of what was built.
find_program(LEXER_GZIP gzip)
mark_as_advanced(LEXER_GZIP)
function(lexer_install_manual_page name installed_var built_var)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "TARGET" "")
  set(page "${PROJECT_BINARY_DIR}/man/${name}.1")
  if(arg_TARGET)
    set(page "${PROJECT_BINARY_DIR}/man-source/${name}.1")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/doc/${name}.1 ${page} @ONLY)
  set(installed "${CMAKE_INSTALL_MANDIR}/man1/${name}.1")
  if(LEXER_GZIP)
    execute_process(COMMAND ${LEXER_GZIP} -9nf "${page}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${page}")
    endif()
    string(APPEND page .gz)
    string(APPEND installed .gz)
  endif()
  if(arg_TARGET)
    get_filename_component(page_name "${page}" NAME)
    set(source "${page}")
    set(page "${PROJECT_BINARY_DIR}/man/${page_name}")
    add_custom_command(OUTPUT "${page}"
      COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${page}"
      DEPENDS "${source}" VERBATIM)
    add_custom_target(${arg_TARGET}_manual_page DEPENDS "${page}")
    add_dependencies(${arg_TARGET} ${arg_TARGET}_manual_page)
    install(FILES "${page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program OPTIONAL)
  else()
    install(FILES "${page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  endif()
  set(${installed_var} "${installed}" PARENT_SCOPE)
  set(${built_var} "${page}" PARENT_SCOPE)
endfunction()

# Under /usr the shared library is in a folder the loader searches anyway,
# so an installed program of ours drops its run path there, as Debian asks
# of its packages. (A program that was not built was not installed.)
function(lexer_drop_run_path_under_usr target)
  if(UNIX AND NOT APPLE AND lexer_library_type STREQUAL "SHARED_LIBRARY")
    install(CODE "
      set(lexer_installed \"\$ENV{DESTDIR}/usr/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
      if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" AND EXISTS \"\${lexer_installed}\")
        file(RPATH_REMOVE FILE \"\${lexer_installed}\")
      endif()" COMPONENT program)
  endif()
endfunction()

if(TARGET lexer_program)
  # With the shared library the installed program finds it from where it
  # stands, whatever the prefix (--prefix, DESTDIR, a copied tree).
  if(lexer_library_type STREQUAL "SHARED_LIBRARY"
     AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    file(RELATIVE_PATH lexer_bin_to_lib "/root/${CMAKE_INSTALL_BINDIR}" "/root/${CMAKE_INSTALL_LIBDIR}")
    if(APPLE)
      set_target_properties(lexer_program PROPERTIES INSTALL_RPATH "@loader_path/${lexer_bin_to_lib}")
    elseif(UNIX)
      set_target_properties(lexer_program PROPERTIES INSTALL_RPATH "\$ORIGIN/${lexer_bin_to_lib}")
    endif()
  endif()
  install(TARGETS lexer_program
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  lexer_drop_run_path_under_usr(lexer_program)

  lexer_install_manual_page(lexer LEXER_INSTALL_MAN_PAGE lexer_man_page)
endif()

# The language server, where the build has it and has built it, installs
# with the program (lsp/CMakeLists.txt), and so does its manual page; under
# /usr it drops its run path as the program does.
if(TARGET lexer_lsp)
  lexer_drop_run_path_under_usr(lexer_lsp)
  lexer_install_manual_page(lexer-lsp LEXER_INSTALL_SERVER_MAN_PAGE lexer_server_man_page
    TARGET lexer_lsp)
endif()

# A shared library is LIBRARY on ELF and Mach-O systems; on Windows the DLL
# is RUNTIME (beside the programs) and its import library ARCHIVE.
install(TARGETS lexer_library
  EXPORT lexerTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lexer COMPONENT development)

# The licence goes beside them (CMakeLists.txt), except in a build that
# makes the Debian packages.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)

install(EXPORT lexerTargets
  NAMESPACE lexer::
  FILE lexerTargets.cmake
  DESTINATION ${LEXER_INSTALL_CMAKEDIR}
  COMPONENT development)

# The package has no dependencies, so its config file only loads the
# exported target.
set(lexer_config_template "${PROJECT_BINARY_DIR}/lexerConfig.cmake.in")
file(WRITE "${lexer_config_template}" [=[
@PACKAGE_INIT@

include("${CMAKE_CURRENT_LIST_DIR}/lexerTargets.cmake")
check_required_components(lexer)
]=])
configure_package_config_file("${lexer_config_template}"
  "${PROJECT_BINARY_DIR}/lexerConfig.cmake"
  INSTALL_DESTINATION ${LEXER_INSTALL_CMAKEDIR})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/lexerConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/lexerConfig.cmake"
  "${PROJECT_BINARY_DIR}/lexerConfigVersion.cmake"
  DESTINATION ${LEXER_INSTALL_CMAKEDIR}
  COMPONENT development)

# The pkg-config file finds the prefix from where it stands, so that it is
# right for whatever prefix the tree is installed into (cmake --install
# --prefix, DESTDIR, a copied tree). An install under /usr, as in the
# Debian packages, names the prefix itself, so that pkg-config prints
# plain paths (/usr/include, not .../pkgconfig/../../../include).
set(LEXER_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(lexer_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH lexer_pc_up "/root/${LEXER_INSTALL_PKGCONFIGDIR}" "/root")
  string(REGEX REPLACE "/$" "" lexer_pc_up "${lexer_pc_up}")
  set(lexer_pc_prefix "\${pcfiledir}/${lexer_pc_up}")
endif()
set(lexer_pc_libs "-L\${libdir} -llexer")
# Users of a shared build see LEXER_SHARED, which on Windows makes the
# header import the functions from the DLL.
set(lexer_pc_cflags "")
if(lexer_library_type STREQUAL "SHARED_LIBRARY")
  set(lexer_pc_cflags " -DLEXER_SHARED")
endif()
if(LEXER_SANITIZE)
  string(APPEND lexer_pc_libs " -fsanitize=address,undefined")
endif()
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/lexer.pc" CONTENT "prefix=${lexer_pc_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: lexer
Description: ${PROJECT_DESCRIPTION}
Version: ${PROJECT_VERSION}
Libs: ${lexer_pc_libs}
Cflags: -I\${includedir}${lexer_pc_cflags}
")
install(FILES "${PROJECT_BINARY_DIR}/lexer.pc" DESTINATION ${LEXER_INSTALL_PKGCONFIGDIR}
  COMPONENT development)
if(NOT IS_ABSOLUTE "${LEXER_INSTALL_PKGCONFIGDIR}")
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(pc \"\$ENV{DESTDIR}/usr/${LEXER_INSTALL_PKGCONFIGDIR}/lexer.pc\")
      file(READ \"\${pc}\" text)
      string(REGEX REPLACE \"^prefix=[^\\n]*\" \"prefix=/usr\" text \"\${text}\")
      file(WRITE \"\${pc}\" \"\${text}\")
    endif()" COMPONENT development)
endif()

# An install that strips (cmake --install --strip, and cpack, which strips
# the packages' binaries) also drops the sections that only name the
# compiler (.comment, .note), as Debian's own packages do.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" AND CMAKE_STRIP AND NOT APPLE)
  set(lexer_stripped_program "")
  foreach(target lexer_program lexer_lsp)
    if(TARGET ${target})
      list(APPEND lexer_stripped_program "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
    endif()
  endforeach()
  set(lexer_stripped_runtime "")
  if(lexer_library_type STREQUAL "SHARED_LIBRARY")
    set(lexer_stripped_runtime "${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:lexer_library>")
  endif()
  foreach(component program runtime)
    if(lexer_stripped_${component})
      install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
          foreach(file ${lexer_stripped_${component}})
            set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
            if(EXISTS \"\${file}\" AND NOT IS_SYMLINK \"\${file}\")
              execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${file}\"
                RESULT_VARIABLE rc)
              if(NOT rc EQUAL 0)
                message(FATAL_ERROR \"${CMAKE_STRIP} could not strip \${file}\")
              endif()
            endif()
          endforeach()
        endif()" COMPONENT ${component})
    endif()
  endforeach()
endif()
