// SPDX-License-Identifier: MIT
// report.cpp - prints the lexical report of a scanned program.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"

namespace {

// The label of each category, in code order.
constexpr std::array<std::string_view, UNKNOWN + 1> kLabels = {
    "KEYWORD",           "ID_NAME",         "ASSIGNEMT_OP",
    "NUMERICAL_OP",      "LOGICAL_OP",      "RELATIONAL_OP",
    "NUMERICAL_LITERAL", "STRING_LITERAL",  "COLON",
    "SEMICOLON",         "COMMA",           "LEFT_PARENTHESIS",
    "RIGHT_PARENTHESIS", "LEFT_CURLYBRACE", "RIGHT_CURLYBRACE",
    "COMMENT",           "UNKNOWN"};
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

// A report line is made of pieces: texts, and indexes written in decimal.
constexpr std::size_t kMaxIndexDigits = 20;  // of a 64-bit std::size_t

std::size_t roomFor(std::string_view text) { return text.size(); }
std::size_t roomFor(std::size_t) { return kMaxIndexDigits; }

// Copies a piece to out and returns the end of the copy.
char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
char* put(char* out, std::size_t index) {
  return std::to_chars(out, out + kMaxIndexDigits, index).ptr;
}

// Writes the pieces and a line feed as one line, built in a scratch string
// that only ever grows, so that each line reaches the stream whole. The
// pieces are put one by one, so that those of fixed size compile to plain
// moves.
template <typename... Pieces>
void writeReportLine(std::string& scratch, const Pieces&... pieces) {
  const std::size_t room = (roomFor(pieces) + ... + 1);
  if (scratch.size() < room) scratch.resize(room);
  char* out = scratch.data();
  ((out = put(out, pieces)), ...);
  *out++ = '\n';
  lexer_internal::writeLine(scratch.data(),
                            static_cast<std::size_t>(out - scratch.data()));
}

}  // namespace

void printLexicalInfo(
    const std::vector<std::vector<std::string>>& vectOfTokenVects,
    const std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  std::string scratch;
  if (vectOfTokenVects.size() != vectOfCategoryVects.size()) {
    writeReportLine(
        scratch, "# of token vectors inconsistent with # of category vectors.");
    return;
  }
  for (std::size_t i = 0; i < vectOfTokenVects.size(); ++i) {
    const std::vector<std::string>& tokenVect = vectOfTokenVects[i];
    const std::vector<tokenCategory>& categoryVect = vectOfCategoryVects[i];
    if (tokenVect.size() != categoryVect.size()) {
      writeReportLine(scratch, "Line ", i,
                      ": # of tokens inconsistent with # of category labels.");
      return;
    }
    writeReportLine(scratch);
    writeReportLine(scratch, kHeadingSeparator, "Lexical Info of Line ", i,
                    kHeadingSeparator);
    for (std::size_t j = 0; j < tokenVect.size(); ++j) {
      writeReportLine(scratch, "Token[", j, "]:", tokenVect[j], "\t\t",
                      labelOf(categoryVect[j]));
    }
  }
}
