# SPDX-License-Identifier: MIT
# bench_1m.lua on a small program, for its checks alone: each edit's
# diagnostics against those before it, moved as the edit moves them. No
# time is checked (the figures come from bench_1m.sh).
#
#   cmake -DNVIM=... -DSERVER=... -DBENCH=bench_1m.lua -DFIXTURE=features.lx
#         -DPROGRAM=out.lx -P bench_smoke.cmake
file(READ "${FIXTURE}" block)
# The fixture's lines with one unrecognised token after each copy.
string(REPEAT "${block}bad = 1.2.3;\n" 60 text)
file(WRITE "${PROGRAM}" "${text}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LEXER_LSP=${SERVER} LEXER_BENCH_EDITS=1 LEXER_BENCH_WAIT=5000
          ${NVIM} --headless --clean -u ${BENCH} ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output ERROR_VARIABLE output
  TIMEOUT 100)
message(STATUS "${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "Enter undone +edit to diagnostics handled")
  message(FATAL_ERROR "the benchmark's run failed (${status})")
endif()
