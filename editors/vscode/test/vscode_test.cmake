# SPDX-License-Identifier: MIT
# The VS Code extension's tests, in a copy of editors/vscode in the build
# tree whose node modules `npm ci` installs from the lock file:
#   MODE=grammar  the grammar under vscode-textmate against the library, on
#                 the fixtures and 2,000 seeded random lines
#   MODE=package  `vsce package`, the .vsix's contents and its manifest
#                 (its version the library's)
#
#   cmake -DMODE=... -DNODE=... -DNPM=... -DSOURCE=editors/vscode -DWORK=...
#         -DSPANS=lexer_spans "-DFIXTURES=dir;..." -DVERSION=x.y.z -P vscode_test.cmake
#
# Where `npm ci` fails (no network, no registry), the test says so and is
# skipped, except under CI (CI=true), where it fails. The package test is
# skipped, with its reason, under a node older than vsce needs (20).

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# One test at a time sets the copy up; the other finds it done.
file(MAKE_DIRECTORY ${WORK})
file(LOCK ${WORK}.lock GUARD PROCESS TIMEOUT 280)
file(COPY ${SOURCE}/ DESTINATION ${WORK}
  PATTERN node_modules EXCLUDE PATTERN dist EXCLUDE PATTERN *.vsix EXCLUDE)
set(stamp ${WORK}/node_modules/.lexer-lock-installed)
set(installed "")
if(EXISTS ${stamp})
  file(READ ${stamp} installed)
endif()
file(READ ${SOURCE}/package-lock.json lock)
if(NOT installed STREQUAL lock)
  run(${NPM} ci --no-audit --no-fund --ignore-scripts)
  if(NOT status EQUAL 0)
    if("$ENV{CI}" STREQUAL "true")
      message(FATAL_ERROR "npm ci failed (${status}):\n${output}")
    endif()
    message("editors test skipped: `npm ci` in ${WORK} failed (${status}), so the modules of "
            "editors/vscode/package-lock.json are not here (is the npm registry reachable?):\n${output}")
    return()
  endif()
  file(WRITE ${stamp} "${lock}")
endif()
file(LOCK ${WORK}.lock RELEASE)

if(MODE STREQUAL "grammar")
  run(${NODE} test/grammar_test.js ${SPANS} syntaxes/lexer.tmLanguage.json ${FIXTURES} --random 2000 --seed 33)
  message("${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the grammar and the library differ")
  endif()
elseif(MODE STREQUAL "package")
  # vsce runs on node 20 or newer (a module it loads uses node's global
  # File); Debian 12's own node is 18, so there the package cannot be made.
  run(${NODE} --version)
  string(REGEX MATCH "^v([0-9]+)" _ "${output}")
  if(CMAKE_MATCH_1 STREQUAL "" OR CMAKE_MATCH_1 LESS 20)
    string(STRIP "${output}" node_version)
    message("editors test skipped: `vsce package` needs node 20 or newer, and ${NODE} is ${node_version}")
    return()
  endif()
  file(GLOB old ${WORK}/*.vsix)
  if(old)
    file(REMOVE ${old})
  endif()
  run(${NPM} run package)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm run package failed (${status}):\n${output}")
  endif()
  file(READ ${WORK}/package.json manifest)
  string(JSON version GET "${manifest}" version)
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "the extension's version is ${version}, the library's ${VERSION}")
  endif()
  set(vsix ${WORK}/lexer-${version}.vsix)
  if(NOT EXISTS ${vsix})
    message(FATAL_ERROR "vsce made no ${vsix}:\n${output}")
  endif()
  # The package holds these files and no others.
  run(${CMAKE_COMMAND} -E tar tf ${vsix})
  string(REPLACE "\n" ";" entries "${output}")
  list(FILTER entries EXCLUDE REGEX "^$")
  list(SORT entries)
  set(expected "[Content_Types].xml" extension.vsixmanifest extension/dist/extension.js
      extension/language-configuration.json extension/package.json
      extension/syntaxes/lexer.tmLanguage.json)
  list(SORT expected)
  message("${vsix}: ${entries}")
  if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "the package holds\n  ${entries}\nnot\n  ${expected}")
  endif()
  run(${NODE} test/package_test.js ${vsix} dist/extension.js)
  message("${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the extension's checks failed")
  endif()
else()
  message(FATAL_ERROR "MODE is grammar or package, not ${MODE}")
endif()
