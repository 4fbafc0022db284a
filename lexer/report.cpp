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
constexpr std::size_t kMaxIndexDigits = 20;  // of a 64-bit std::size_t

// Copies text to out and returns the end of the copy.
char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* putIndex(char* out, std::size_t index) {
  return std::to_chars(out, out + kMaxIndexDigits, index).ptr;
}

// Report lines are built in one scratch string that only ever grows, so
// that each is handed to the stream whole. Returns room for at least
// `length` characters.
char* room(std::string& scratch, std::size_t length) {
  if (scratch.size() < length) scratch.resize(length);
  return scratch.data();
}

// Hands scratch[0, end), which ends in the line's line feed, to std::cout
// and flushes it.
void writeLine(const std::string& scratch, const char* end) {
  lexer_internal::writeLine(scratch.data(),
                            static_cast<std::size_t>(end - scratch.data()));
}

void writeHeadingLine(std::string& scratch, std::size_t i) {
  constexpr std::string_view kTitle = "Lexical Info of Line ";
  char* out = room(scratch, 2 * kHeadingSeparator.size() + kTitle.size() +
                                kMaxIndexDigits + 1);
  out = put(out, kHeadingSeparator);
  out = put(out, kTitle);
  out = putIndex(out, i);
  out = put(out, kHeadingSeparator);
  *out++ = '\n';
  writeLine(scratch, out);
}

void writeTokenLine(std::string& scratch, std::size_t j,
                    const std::string& token, std::string_view categoryInfo) {
  char* out = room(scratch, 6 + kMaxIndexDigits + 2 + token.size() + 2 +
                                categoryInfo.size() + 1);
  out = put(out, "Token[");
  out = putIndex(out, j);
  out = put(out, "]:");
  out = put(out, token);
  out = put(out, "\t\t");
  out = put(out, categoryInfo);
  *out++ = '\n';
  writeLine(scratch, out);
}

void writeLineCountMessage(std::string& scratch, std::size_t i) {
  constexpr std::string_view kMessage =
      ": # of tokens inconsistent with # of category labels.";
  char* out = room(scratch, 5 + kMaxIndexDigits + kMessage.size() + 1);
  out = put(out, "Line ");
  out = putIndex(out, i);
  out = put(out, kMessage);
  *out++ = '\n';
  writeLine(scratch, out);
}

void writeMessageLine(std::string& scratch, std::string_view text) {
  char* out = room(scratch, text.size() + 1);
  out = put(out, text);
  *out++ = '\n';
  writeLine(scratch, out);
}

}  // namespace

void printLexicalInfo(
    const std::vector<std::vector<std::string>>& vectOfTokenVects,
    const std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  std::string scratch;
  if (vectOfTokenVects.size() != vectOfCategoryVects.size()) {
    writeMessageLine(
        scratch, "# of token vectors inconsistent with # of category vectors.");
    return;
  }
  for (std::size_t i = 0; i < vectOfTokenVects.size(); ++i) {
    const std::vector<std::string>& tokenVect = vectOfTokenVects[i];
    const std::vector<tokenCategory>& categoryVect = vectOfCategoryVects[i];
    if (tokenVect.size() != categoryVect.size()) {
      writeLineCountMessage(scratch, i);
      return;
    }
    writeMessageLine(scratch, "");
    writeHeadingLine(scratch, i);
    for (std::size_t j = 0; j < tokenVect.size(); ++j) {
      writeTokenLine(scratch, j, tokenVect[j], labelOf(categoryVect[j]));
    }
  }
}
