// SPDX-License-Identifier: MIT
// reference_lexer.h - a second, deliberately plain tokenizer and classifier
// for tests and fuzz targets to compare the library against.
//
// It follows the language rules step by step: a white-space pass, a spacing
// pass that grows a string character by character, and a splitting pass;
// then the sixteen predicates tried one after another. It is slow and
// obvious on purpose, so that a disagreement points at the fast code.
#ifndef LEXER_TESTS_REFERENCE_LEXER_H
#define LEXER_TESTS_REFERENCE_LEXER_H

#include <string>
#include <vector>

#include "lexer/lexer.h"

namespace reference {

// The spaced line of a line (which ends at its first NUL).
std::string spacedLine(const char* line);

// The tokens of a line.
std::vector<std::string> tokens(const char* line);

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
