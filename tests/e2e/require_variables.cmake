# SPDX-License-Identifier: MIT
# For the scripts run with cmake -P: stops with an error naming every
# variable of the list that was not given a value with -D.
function(require_variables)
  set(missing)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
      list(APPEND missing "-D ${var}=...")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing " " shown)
    message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE} needs ${shown}")
  endif()
endfunction()
