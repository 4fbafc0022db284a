# SPDX-License-Identifier: MIT
# Run with cmake -P by the lsp.node.client test: installs the node client's
# modules as its lock file pins them (npm ci) into MODULES_DIR, unless the
# copy there was installed from the same lock file, then runs the client
# (CLIENT_DIR/client_test.js under NODE) on the server SERVER, checked
# against the reference lexer REFERENCE, on the programs FIXTURES.
cmake_minimum_required(VERSION 3.20)
foreach(var NODE NPM CLIENT_DIR MODULES_DIR SERVER REFERENCE FIXTURES)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(lock "${CLIENT_DIR}/package-lock.json")
set(installed_lock "${MODULES_DIR}/package-lock.json")
set(stamp "${MODULES_DIR}/node_modules/.lexer-installed-from")
file(SHA256 "${lock}" wanted)
set(have "")
if(EXISTS "${stamp}")
  file(READ "${stamp}" have)
endif()
if(NOT have STREQUAL wanted)
  file(REMOVE_RECURSE "${MODULES_DIR}")
  file(MAKE_DIRECTORY "${MODULES_DIR}")
  file(COPY "${CLIENT_DIR}/package.json" "${lock}" DESTINATION "${MODULES_DIR}")
  message(STATUS "npm ci in ${MODULES_DIR}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --ignore-scripts
    WORKING_DIRECTORY "${MODULES_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    # A registry that cannot be reached (no network, a name that does not
    # resolve, a proxy whose certificate is not trusted here) leaves the
    # test unable to run: a skip, with npm's reason. Anything else fails.
    if("${out}${err}" MATCHES "npm (ERR!|error) code (E[A-Z_]*(NOTFOUND|CONNREFUSED|CONNRESET|TIMEDOUT|AI_AGAIN|NETUNREACH|HOSTUNREACH)|[A-Z_]*CERT[A-Z_]*)")
      file(REMOVE_RECURSE "${MODULES_DIR}")
      message(STATUS "skipped: npm ci could not reach the registry (${CMAKE_MATCH_2})")
      return()
    endif()
    message(FATAL_ERROR "npm ci could not install the client's modules (${rc}):\n${out}${err}")
  endif()
  file(WRITE "${stamp}" "${wanted}")
endif()

# The client finds its modules through NODE_PATH.
set(ENV{NODE_PATH} "${MODULES_DIR}/node_modules")
execute_process(COMMAND "${NODE}" "${CLIENT_DIR}/client_test.js" "${SERVER}" "${REFERENCE}" ${FIXTURES}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the node client failed (${rc})")
endif()
