# SPDX-License-Identifier: MIT
# Run with cmake -P by the e2e.changelog.version test: the newest section of
# CHANGELOG (its first "## " heading) names VERSION, the version the public
# header carries, as "## <version> (unreleased)" or, once released, as
# "## <version> (YYYY-MM-DD)".
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/require_variables.cmake)
require_variables(CHANGELOG VERSION)
file(STRINGS "${CHANGELOG}" headings REGEX "^## ")
if(NOT headings)
  message(FATAL_ERROR "${CHANGELOG} has no section")
endif()
list(GET headings 0 newest)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT newest MATCHES "^## ${version_pattern} \\((unreleased|[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9])\\)$")
  message(FATAL_ERROR "the newest section of ${CHANGELOG} is '${newest}', "
    "expected '## ${VERSION} (unreleased)' or '## ${VERSION} (YYYY-MM-DD)'")
endif()
