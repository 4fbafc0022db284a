# SPDX-License-Identifier: MIT
# Whether the grammar in the tree is what the generator writes from the
# library's rules now.
#
#   cmake -DGENERATOR=... -DGRAMMAR=... -DOUTPUT=... -P grammar_current.cmake
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the grammar's generator failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${GRAMMAR} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${GRAMMAR} is not what the library's rules give now (${OUTPUT}): "
                      "write it anew with `cmake --build BUILD --target lexer_grammar` and commit it")
endif()
