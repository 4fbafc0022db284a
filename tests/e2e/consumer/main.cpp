// SPDX-License-Identifier: MIT
// Scans a one-line program with the lexer library and prints its lexical
// report. Built with C++17 against the library's public header alone.
#include <lexer/lexer.h>

#include <string>
#include <vector>

#if !defined(LEXER_VERSION_MAJOR) || !defined(LEXER_VERSION_MINOR) || \
    !defined(LEXER_VERSION_PATCH) || !defined(LEXER_VERSION_STRING)
#error "lexer.h carries no version"
#endif
static_assert(LEXER_VERSION == LEXER_VERSION_MAJOR * 10000 +
                                   LEXER_VERSION_MINOR * 100 +
                                   LEXER_VERSION_PATCH,
              "LEXER_VERSION disagrees with its parts");

#if defined(LEXER_CONSUMER_CPLUSPLUS) && !defined(_MSC_VER)
static_assert(__cplusplus == LEXER_CONSUMER_CPLUSPLUS,
              "built with another C++ standard than the one asked for");
#endif

// Only the public header is on a consumer's include path, not the
// library's sources nor the program's.
#if defined(__has_include)
#if __has_include("driver/dialogue.h") || __has_include(<driver/dialogue.h>) || \
    __has_include(<lexer/line_output.h>) || __has_include(<tests/support/reference_lexer.h>)
#error "private headers of the lexer project are on the include path"
#endif
#endif

int main() {
  const std::vector<std::string> program = {"x=3;"};
  std::vector<std::vector<std::string>> tokens;
  std::vector<std::vector<tokenCategory>> categories;
  scanProgram(program, tokens, categories);
  printLexicalInfo(tokens, categories);
  return 0;
}
