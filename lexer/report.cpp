// SPDX-License-Identifier: MIT
// report.cpp - prints the lexical report of a scanned program.
#include <array>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"

namespace {

using lexer_internal::reportBlock;
using lexer_internal::writePieces;

// The label of each category, in code order.
constexpr std::array<std::string_view, UNKNOWN + 1> kLabels = {
    "KEYWORD",           "ID_NAME",         "ASSIGNEMT_OP",
    "NUMERICAL_OP",      "LOGICAL_OP",      "RELATIONAL_OP",
    "NUMERICAL_LITERAL", "STRING_LITERAL",  "COLON",
    "SEMICOLON",         "COMMA",           "LEFT_PARENTHESIS",
    "RIGHT_PARENTHESIS", "LEFT_CURLYBRACE", "RIGHT_CURLYBRACE",
    "COMMENT",           "UNKNOWN"};
// The array's size comes from UNKNOWN, so a label left out of the list would leave the last entry
// empty, and the check on UNKNOWN stops the build.
static_assert(kLabels[KEYWORD] == "KEYWORD" && kLabels[COMMENT] == "COMMENT" &&
                  kLabels[UNKNOWN] == "UNKNOWN",
              "labels stand in code order");

// Any value outside the table, negative ones included, is UNKNOWN.
std::string_view labelOf(tokenCategory category) {
  const int code = category;
  // UNKNOWN itself also returns here, so the index below is at most UNKNOWN - 1.
  if (code < 0 || code >= UNKNOWN) return kLabels[UNKNOWN];
  return kLabels[static_cast<std::size_t>(code)];
}

}  // namespace

void printLexicalInfo(
    const std::vector<std::vector<std::string>>& vectOfTokenVects,
    const std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  std::string scratch;
  if (vectOfTokenVects.size() != vectOfCategoryVects.size()) {
    writePieces(scratch,
                "# of token vectors inconsistent with # of category vectors.");
    return;
  }
  for (std::size_t i = 0; i < vectOfTokenVects.size(); ++i) {
    const std::vector<std::string>& tokenVect = vectOfTokenVects[i];
    const std::vector<tokenCategory>& categoryVect = vectOfCategoryVects[i];
    // The callback below indexes both vectors with the same j, unchecked, so their sizes must
    // agree first.
    if (tokenVect.size() != categoryVect.size()) {
      writePieces(scratch, "Line ", i,
                  ": # of tokens inconsistent with # of category labels.");
      return;
    }
    // The pairs are views into tokenVect's strings and the static labels, so no token text is
    // copied.
    reportBlock(
        i, tokenVect.size(),
        [&](std::size_t j) {
          return std::pair<std::string_view, std::string_view>(
              tokenVect[j], labelOf(categoryVect[j]));
        },
        [&scratch](const auto&... pieces) { writePieces(scratch, pieces...); });
  }
}

const char* categoryLabel(tokenCategory category) {
  // Each label views a whole string literal, so data() is NUL-terminated and stays valid for the
  // program's life.
  return labelOf(category).data();
}

