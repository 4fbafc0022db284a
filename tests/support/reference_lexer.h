// SPDX-License-Identifier: MIT
// reference_lexer.h - a second, deliberately plain tokenizer and classifier
// for tests and fuzz targets to compare the library against.
//
// It follows the language rules step by step: a white-space pass, a spacing
// pass that grows a string character by character, noting for each which
// byte of the line it copies, and a splitting pass; then the sixteen
// predicates tried one after another. It is slow and
// obvious on purpose, so that a disagreement points at the fast code.
#ifndef LEXER_TESTS_REFERENCE_LEXER_H
#define LEXER_TESTS_REFERENCE_LEXER_H

#include <cstddef>
#include <string>
#include <vector>

#include "lexer/lexer.h"

namespace reference {

// The line offset that the bytes the spacing pass adds come from: none.
inline constexpr std::size_t kNoByte = static_cast<std::size_t>(-1);

// The spaced line of a line (which ends at its first NUL): its text, and for
// each of its bytes the offset of the line byte it comes from, or kNoByte.
struct spacedLine {
  std::string text;
  std::vector<std::size_t> from;
  std::size_t lineLength = 0;  // up to the first NUL
};
spacedLine spaced(const char* line);

// The tokens of a line, each with its span: from the first line byte it
// came from to the last, or {lineLength, 0} when it came from none.
struct tokenWithSpan {
  std::string text;
  tokenSpan span;
};
std::vector<tokenWithSpan> tokensWithSpans(const char* line);

// The tokens of a line, and their spans.
std::vector<std::string> tokens(const char* line);
std::vector<tokenSpan> spans(const char* line);

// The category of one token.
tokenCategory categoryOf(const std::string& token);

// The literals that a category takes by exact match, as categoryOf uses
// them: one entry per literal, in the order of the classifier's table.
struct exactLiteral {
  std::string text;
  tokenCategory category;
};
const std::vector<exactLiteral>& exactLiterals();

}  // namespace reference

#endif  // LEXER_TESTS_REFERENCE_LEXER_H
