# Install rules and the CMake package.
#
#   cmake --install <build> --prefix <P>
#
# installs the program as <P>/bin/lexer, the static library, its header as
# <P>/include/lexer/lexer.h and a package in <P>/lib/cmake/lexer, so that
# another project can write
#
#   find_package(lexer 1.0 REQUIRED)
#   target_link_libraries(app PRIVATE lexer::lexer)
#
# and include <lexer/lexer.h>.

include(CMakePackageConfigHelpers)

set(LEXER_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/lexer")

# A sanitized library needs the sanitizer runtimes at link time; installed
# consumers get the flag from the package, the build tree has it already.
if(LEXER_SANITIZE)
  target_link_options(lexer INTERFACE
    "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
endif()

install(TARGETS lexer_program
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS lexer
  EXPORT lexerTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lexer)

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
