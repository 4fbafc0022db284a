# SPDX-License-Identifier: MIT
# For the cmake -P scripts of the e2e tests that work in a scratch folder:
# `work`, a fresh folder under WORK_ROOT named after scratch_kind (set it
# before the include), a fail() that removes it before it stops the script,
# and run() for commands that must succeed, run in that folder.

string(RANDOM LENGTH 10 ALPHABET 0123456789abcdef run_tag)
set(work "${WORK_ROOT}/${scratch_kind}-test-${run_tag}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

macro(fail)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR ${ARGN})
endmacro()

# Runs a command that must succeed; its standard output ends up in
# ${out_var}.
function(run out_var)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    fail("command failed (${rc}): ${shown}\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
