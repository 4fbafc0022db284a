# SPDX-License-Identifier: MIT
# WebAssembly build with Emscripten (Debian and Ubuntu packages emscripten
# and node-acorn), run under node (package nodejs). The console program and
# the test programs become node programs, lexer.js beside lexer.wasm; CTest
# runs them through node. The playground page (web/) is built in the same
# tree, for the browser.
#
# Emscripten's own toolchain file does the work. It is found through
# EMSCRIPTEN_ROOT (a cache variable or the environment), the EMSDK
# environment of an emsdk install, the directory of emcc on the PATH, or
# Debian's /usr/share/emscripten.
set(lexer_emscripten_roots "${EMSCRIPTEN_ROOT}" "$ENV{EMSCRIPTEN_ROOT}")
if(DEFINED ENV{EMSDK})
  list(APPEND lexer_emscripten_roots "$ENV{EMSDK}/upstream/emscripten")
endif()
find_program(LEXER_EMCC emcc)
if(LEXER_EMCC)
  get_filename_component(lexer_emcc_real "${LEXER_EMCC}" REALPATH)
  get_filename_component(lexer_emcc_dir "${lexer_emcc_real}" DIRECTORY)
  list(APPEND lexer_emscripten_roots "${lexer_emcc_dir}")
endif()
list(APPEND lexer_emscripten_roots /usr/share/emscripten)
set(lexer_emscripten_toolchain "")
foreach(root IN LISTS lexer_emscripten_roots)
  if(root AND EXISTS "${root}/cmake/Modules/Platform/Emscripten.cmake")
    set(lexer_emscripten_toolchain "${root}/cmake/Modules/Platform/Emscripten.cmake")
    break()
  endif()
endforeach()
if(NOT lexer_emscripten_toolchain)
  message(FATAL_ERROR "Emscripten not found: install it (Debian and Ubuntu: bash .ci/install-deps.sh web) or set EMSCRIPTEN_ROOT")
endif()

# node runs the programs.
find_program(LEXER_NODE NAMES node nodejs)
if(LEXER_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${LEXER_NODE}")
endif()

include("${lexer_emscripten_toolchain}")

# Emscripten's linker runs node scripts that need the acorn module. A node
# that is not Debian's own (a NodeSource node, say) does not look where
# Debian's node-acorn puts it, so the link is told where to look.
if(LEXER_NODE)
  execute_process(COMMAND "${LEXER_NODE}" -e "require('acorn')"
    RESULT_VARIABLE lexer_node_has_acorn OUTPUT_QUIET ERROR_QUIET)
  if(NOT lexer_node_has_acorn EQUAL 0 AND EXISTS /usr/share/nodejs/acorn)
    set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
  endif()
endif()

# The program reports a failed read and memory that runs out by catching
# what the standard library throws, so exceptions are WebAssembly's own:
# nothing to pay until one is thrown, where Emscripten's default would
# abort at the first throw.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")

# The programs are console programs for node:
# - NODERAWFS: standard input and output are node's own file descriptors,
#   read and written as a native program does: every byte as soon as it is
#   flushed (the final prompt, which has no line end, included), and a
#   failed read or write seen as one. Emscripten's default console writes
#   a line at a time and would lose that prompt.
# - EXIT_RUNTIME: the process ends with main's status.
# - SINGLE_FILE: the WebAssembly is inside lexer.js, so `node lexer.js`
#   runs as it is; a separate lexer.wasm would be loaded with node's fetch
#   where node has one (18 to 21), which takes a path for no URL and fails.
# - memory grows as the input needs, up to the 4 GB of 32-bit WebAssembly.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB")
