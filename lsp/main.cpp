// SPDX-License-Identifier: MIT
// main.cpp - lexer-lsp, the language server of the lexer's language.
//
// It speaks the Language Server Protocol on standard input and output and
// writes nothing else there: its own errors go to standard error, one line
// each. Both streams are put in binary mode on Windows, where the frames'
// byte counts would otherwise not match what is read and written.
#include <cstdio>
#include <iostream>
#include <new>
#include <ostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "lsp/server.h"

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The messages are written through a stream of their own on standard
  // output's buffer, which the library's scan does not see: it writes its
  // notices on std::cout, whose buffer is swapped while it scans.
  std::ostream messages(std::cout.rdbuf());
  try {
    return lexer_lsp::runServer(std::cin, messages, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "lexer-lsp: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "lexer-lsp: " << error.what() << '\n';
  }
  return 1;
}
