# SPDX-License-Identifier: MIT
# Install rules and the CMake package.
#
#   cmake --install <build> --prefix <P>
#
# installs the program as <P>/bin/lexer, the library (static or shared), its
# header as <P>/include/lexer/lexer.h, a CMake package in <P>/lib/cmake/lexer,
# a pkg-config file <P>/lib/pkgconfig/lexer.pc and the licence, README and
# changes in <P>/share/doc/lexer, so that another project can write
#
#   find_package(lexer 1.1 REQUIRED)
#   target_link_libraries(app PRIVATE lexer::lexer)
#
# or compile with `pkg-config --cflags --libs lexer`, and include
# <lexer/lexer.h>.

include(CMakePackageConfigHelpers)

set(LEXER_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/lexer")

# A sanitized library needs the sanitizer runtimes at link time; installed
# consumers get the flag from the package, the build tree has it already.
if(LEXER_SANITIZE)
  target_link_options(lexer_library INTERFACE
    "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
endif()

if(TARGET lexer_program)
  # With the shared library the installed program finds it from where it
  # stands, whatever the prefix (a package, --prefix, DESTDIR, a copied tree).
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
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# A shared library is LIBRARY on ELF and Mach-O systems; on Windows the DLL
# is RUNTIME (beside the programs) and its import library ARCHIVE.
install(TARGETS lexer_library
  EXPORT lexerTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lexer)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT lexerTargets
  NAMESPACE lexer::
  FILE lexerTargets.cmake
  DESTINATION ${LEXER_INSTALL_CMAKEDIR})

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
  DESTINATION ${LEXER_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from where it stands, so that it is
# right for whatever prefix the tree is installed into (cmake --install
# --prefix, DESTDIR, a copied tree).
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
install(FILES "${PROJECT_BINARY_DIR}/lexer.pc" DESTINATION ${LEXER_INSTALL_PKGCONFIGDIR})
