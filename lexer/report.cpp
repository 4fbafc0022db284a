// SPDX-License-Identifier: MIT
// report.cpp - prints the lexical report of a scanned program.
#include <array>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"

namespace {

using lexer_internal::writePieces;

// The label of each category, in code order.
constexpr std::array<std::string_view, UNKNOWN + 1> kLabels = {
    "KEYWORD",           "ID_NAME",         "ASSIGNEMT_OP",
    "NUMERICAL_OP",      "LOGICAL_OP",      "RELATIONAL_OP",
    "NUMERICAL_LITERAL", "STRING_LITERAL",  "COLON",
    "SEMICOLON",         "COMMA",           "LEFT_PARENTHESIS",
    "RIGHT_PARENTHESIS", "LEFT_CURLYBRACE", "RIGHT_CURLYBRACE",
    "COMMENT",           "UNKNOWN"};
static_assert(kLabels[KEYWORD] == "KEYWORD" && kLabels[COMMENT] == "COMMENT" &&
                  kLabels[UNKNOWN] == "UNKNOWN",
              "labels stand in code order");

// Any value outside the table, negative ones included, is UNKNOWN.
std::string_view labelOf(tokenCategory category) {
  const int code = category;
  if (code < 0 || code >= UNKNOWN) return kLabels[UNKNOWN];
  return kLabels[static_cast<std::size_t>(code)];
}

void appendDecimal(std::string& out, std::size_t value) {
  out += std::to_string(value);
}

constexpr std::string_view kHeadingSeparator = "***************************** ";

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
    if (tokenVect.size() != categoryVect.size()) {
      writePieces(scratch, "Line ", i,
                  ": # of tokens inconsistent with # of category labels.");
      return;
    }
    writePieces(scratch);
    writePieces(scratch, kHeadingSeparator, "Lexical Info of Line ", i,
                kHeadingSeparator);
    for (std::size_t j = 0; j < tokenVect.size(); ++j) {
      writePieces(scratch, "Token[", j, "]:", tokenVect[j], "\t\t",
                  labelOf(categoryVect[j]));
    }
  }
}

const char* categoryLabel(tokenCategory category) {
  return labelOf(category).data();
}

void appendLineReport(const char* text, const flatTokenTable& table,
                      std::size_t line, std::size_t index, std::string& out) {
  out += '\n';
  out += kHeadingSeparator;
  out += "Lexical Info of Line ";
  appendDecimal(out, index);
  out += kHeadingSeparator;
  out += '\n';
  const std::size_t first = table.lineFirstTokens[line];
  for (std::size_t k = first; k < table.lineTokenEnd(line); ++k) {
    out += "Token[";
    appendDecimal(out, k - first);
    out += "]:";
    out += tokenText(text, table, k);
    out += "\t\t";
    out += labelOf(table.category(k));
    out += '\n';
  }
}
