// SPDX-License-Identifier: MIT
// Scratch stand-in for the library's token spans, until they land.
#ifndef LEXER_LSP_SCRATCH_SPAN_SHIM_H
#define LEXER_LSP_SCRATCH_SPAN_SHIM_H
#include <cstddef>
#include <string>
#include <vector>

#include "lexer/lexer.h"

// Gives each token's place in its line as a byte column counted from 0 and a byte length; a length
// of 0 marks a token with no source bytes.
struct tokenSpan {
  std::size_t column;
  std::size_t length;
};
void scanProgram(const std::vector<std::string>& linesOfStatements,
                 std::vector<std::vector<std::string>>& vectOfTokenVects,
                 std::vector<std::vector<tokenCategory>>& vectOfCategoryVects,
                 std::vector<std::vector<tokenSpan>>& vectOfSpanVects);
namespace reference {
std::vector<tokenSpan> spans(const char* line);
}
#endif
