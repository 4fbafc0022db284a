// SPDX-License-Identifier: MIT
// main.cpp - lexer-lsp, the language server of the lexer's language.
//
// It speaks the Language Server Protocol on standard input and output and
// writes nothing else there: its own errors go to standard error, one line
// each. Both streams are put in binary mode on Windows, where the frames'
// byte counts would otherwise not match what is read and written.
//
//   lexer-lsp [--version | --help]
#include <cstdio>
#include <iostream>
#include <new>
#include <ostream>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "lexer/lexer.h"
#include "lsp/server.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view arg = argv[1];
    int status = 2;
    if (argc == 2 && arg == "--version") {
      std::cout << "lexer-lsp " LEXER_VERSION_STRING "\n";
      status = 0;
    } else if (argc == 2 && arg == "--help") {
      std::cout << "usage: lexer-lsp [--version | --help]  (started by an editor; speaks the "
                   "Language Server Protocol on standard input and output)\n";
      status = 0;
    } else {
      std::cerr << "lexer-lsp: unknown argument " << arg << "; usage: lexer-lsp [--version | --help]\n";
    }
    std::cout.flush();
    if (status == 0 && !std::cout) {
      std::cerr << "lexer-lsp: writing to standard output failed\n";
      return 1;
    }
    return status;
  }
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  try {
    return lexer_lsp::runServer(std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "lexer-lsp: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "lexer-lsp: " << error.what() << '\n';
  }
  return 1;
}
