# SPDX-License-Identifier: MIT
# Neovim, headless, with lexer-lsp on a fixture: checks what the editor
# holds (vim.diagnostic.get() and the hover text) against what is expected.
#
#   cmake -DNVIM=... -DSERVER=... -DINIT=... -DFIXTURE=... -DHOVER=l:c,...
#         "-DDIAGNOSTICS=l:c-c message;..." "-DHOVERS=text;..." -DREPORT=...
#         -P nvim_test.cmake
#
# With -DCHECK=nvim/features.lua -DCHECK_NAME=NAME it runs that check
# instead and fails on each failure it reports.
file(REMOVE "${REPORT}")
set(check_env "")
if(DEFINED CHECK)
  set(check_env LEXER_LSP_CHECK=${CHECK} LEXER_LSP_CHECK_NAME=${CHECK_NAME})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LEXER_LSP=${SERVER} LEXER_LSP_REPORT=${REPORT}
          LEXER_LSP_HOVER=${HOVER} ${check_env}
          ${NVIM} --headless --clean -u ${INIT} ${FIXTURE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output ERROR_VARIABLE output
  TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT EXISTS "${REPORT}")
  message(FATAL_ERROR "nvim failed (${status}): ${output}")
endif()
file(READ "${REPORT}" report)

if(DEFINED CHECK)
  string(JSON compared GET "${report}" compared)
  string(JSON count LENGTH "${report}" failures)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON failure GET "${report}" failures ${i})
      message(SEND_ERROR "${CHECK_NAME}: ${failure}")
    endforeach()
  elseif(compared LESS 1)
    message(SEND_ERROR "${CHECK_NAME}: nothing was compared")
  else()
    message(STATUS "${CHECK_NAME}: ${compared} answers as the document says")
  endif()
  return()
endif()
message(STATUS "Neovim saw: ${report}")

set(failed OFF)
string(JSON count LENGTH "${report}" diagnostics)
set(seen "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    foreach(field lnum col end_lnum end_col severity message source)
      string(JSON ${field} GET "${report}" diagnostics ${i} ${field})
    endforeach()
    if(NOT severity EQUAL 2 OR NOT source STREQUAL "lexer" OR NOT lnum EQUAL end_lnum)
      message(SEND_ERROR "diagnostic ${i}: severity ${severity}, source ${source}, lines ${lnum}-${end_lnum}")
    endif()
    # The message is "unrecognised token `TEXT`: why"; the reason is the
    # library's, checked by the in-process tests; here only that there is one.
    string(FIND "${message}" "`: " reason_at REVERSE)
    if(reason_at LESS 0)
      message(SEND_ERROR "diagnostic ${i} gives no reason: ${message}")
    else()
      math(EXPR reason_at "${reason_at} + 1")
      string(SUBSTRING "${message}" 0 ${reason_at} message)
    endif()
    list(APPEND seen "${lnum}:${col}-${end_col} ${message}")
  endforeach()
endif()
if(NOT seen STREQUAL DIAGNOSTICS)
  message(SEND_ERROR "diagnostics:\n  seen     ${seen}\n  expected ${DIAGNOSTICS}")
endif()

string(JSON count LENGTH "${report}" hovers)
set(seen "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON type TYPE "${report}" hovers ${i} value)
    if(type STREQUAL "NULL")
      list(APPEND seen "(none)")
    else()
      string(JSON value GET "${report}" hovers ${i} value)
      list(APPEND seen "${value}")
    endif()
  endforeach()
endif()
if(NOT seen STREQUAL HOVERS)
  message(SEND_ERROR "hover texts:\n  seen     ${seen}\n  expected ${HOVERS}")
endif()

string(JSON tokens GET "${report}" semantic_tokens)
string(JSON stopped GET "${report}" server_stopped)
string(JSON hover_key GET "${report}" hover_key)
string(JSON plugin_colours GET "${report}" plugin_colours)
if(NOT plugin_colours)
  message(SEND_ERROR "editors/nvim coloured nothing, or not as the tokens say")
endif()
if(NOT hover_key)
  message(SEND_ERROR "K is not mapped to the hover in the buffer")
endif()
if(tokens LESS 1)
  message(SEND_ERROR "no semantic tokens")
endif()
if(NOT stopped)
  message(SEND_ERROR "the server did not end when Neovim stopped it")
endif()
