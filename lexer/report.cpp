// report.cpp - prints the lexical report of a scanned program.
#include <array>
#include <charconv>
#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace {

// The label of each category, in code order.
constexpr std::array<std::string_view, UNKNOWN + 1> kLabels = {
    "KEYWORD",          "ID_NAME",           "ASSIGNEMT_OP",
    "NUMERICAL_OP",     "LOGICAL_OP",        "RELATIONAL_OP",
    "NUMERICAL_LITERAL", "STRING_LITERAL",   "COLON",
    "SEMICOLON",        "COMMA",             "LEFT_PARENTHESIS",
    "RIGHT_PARENTHESIS", "LEFT_CURLYBRACE",  "RIGHT_CURLYBRACE",
    "COMMENT",          "UNKNOWN"};
static_assert(kLabels.size() == UNKNOWN + 1, "one label per category");
static_assert(kLabels[KEYWORD] == "KEYWORD" && kLabels[COMMENT] == "COMMENT" &&
                  kLabels[UNKNOWN] == "UNKNOWN",
              "labels stand in code order");

// Any value outside the table, negative ones included, is UNKNOWN.
std::string_view labelOf(tokenCategory category) {
  const int code = category;
  if (code < 0 || code >= UNKNOWN) return kLabels[UNKNOWN];
  return kLabels[static_cast<std::size_t>(code)];
}

constexpr std::string_view kHeadingSeparator = "***************************** ";

void appendIndex(std::string& text, std::size_t index) {
  std::array<char, 24> digits;
  const auto result =
      std::to_chars(digits.data(), digits.data() + digits.size(), index);
  text.append(digits.data(), result.ptr);
}

// Writes text, a line feed and a flush; the line is handed to the stream
// whole.
void writeLine(std::string& text) {
  text += '\n';
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
}

}  // namespace

void printLexicalInfo(
    const std::vector<std::vector<std::string>>& vectOfTokenVects,
    const std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  std::string line;
  if (vectOfTokenVects.size() != vectOfCategoryVects.size()) {
    line = "# of token vectors inconsistent with # of category vectors.";
    writeLine(line);
    return;
  }
  for (std::size_t i = 0; i < vectOfTokenVects.size(); ++i) {
    const std::vector<std::string>& tokenVect = vectOfTokenVects[i];
    const std::vector<tokenCategory>& categoryVect = vectOfCategoryVects[i];
    if (tokenVect.size() != categoryVect.size()) {
      line = "Line ";
      appendIndex(line, i);
      line += ": # of tokens inconsistent with # of category labels.";
      writeLine(line);
      return;
    }
    line.clear();
    writeLine(line);
    line = kHeadingSeparator;
    line += "Lexical Info of Line ";
    appendIndex(line, i);
    line += kHeadingSeparator;
    writeLine(line);
    for (std::size_t j = 0; j < tokenVect.size(); ++j) {
      const std::string_view categoryInfo = labelOf(categoryVect[j]);
      line = "Token[";
      appendIndex(line, j);
      line += "]:";
      line += tokenVect[j];
      line += "\t\t";
      line += categoryInfo;
      writeLine(line);
    }
  }
}
