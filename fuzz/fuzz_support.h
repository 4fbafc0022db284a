// fuzz_support.h - small helpers shared by the fuzz targets: a check that
// stops the run with a message, a guard that captures std::cout, and the
// exact texts the report and the notices are made of, written out from the
// language rules so the targets can predict whole outputs.
#ifndef LEXER_FUZZ_FUZZ_SUPPORT_H
#define LEXER_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace fuzzsupport {

// Reports a broken invariant on the C stdout (std::cout may be captured at
// that moment) and aborts, which libFuzzer and the replay runner both count
// as a finding.
[[noreturn]] inline void fail(const char* file, int line, const char* what) {
  std::fprintf(stdout, "%s:%d: check failed: %s\n", file, line, what);
  std::fflush(stdout);
  std::abort();
}

#define FUZZ_CHECK(condition)                                        \
  do {                                                               \
    if (!(condition)) ::fuzzsupport::fail(__FILE__, __LINE__, #condition); \
  } while (false)

// Sends std::cout into a string for as long as it lives.
class coutCapture {
 public:
  coutCapture() : saved_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~coutCapture() { restore(); }
  coutCapture(const coutCapture&) = delete;
  coutCapture& operator=(const coutCapture&) = delete;

  // Takes the text written so far and starts again with an empty buffer.
  std::string take() {
    std::string text = buffer_.str();
    buffer_.str(std::string());
    return text;
  }

  void restore() {
    if (saved_ != nullptr) {
      std::cout.rdbuf(saved_);
      saved_ = nullptr;
    }
    // A failed write would leave std::cout unusable for the next input.
    std::cout.clear();
  }

 private:
  std::ostringstream buffer_;
  std::streambuf* saved_;
};

inline constexpr std::string_view kLabels[] = {
    "KEYWORD",           "ID_NAME",          "ASSIGNEMT_OP",
    "NUMERICAL_OP",      "LOGICAL_OP",       "RELATIONAL_OP",
    "NUMERICAL_LITERAL", "STRING_LITERAL",   "COLON",
    "SEMICOLON",         "COMMA",            "LEFT_PARENTHESIS",
    "RIGHT_PARENTHESIS", "LEFT_CURLYBRACE",  "RIGHT_CURLYBRACE",
    "COMMENT",           "UNKNOWN"};

inline bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

inline std::string withoutWhiteSpace(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (!isWhiteSpace(c)) kept += c;
  }
  return kept;
}

// The notice classifyTokens writes for one unrecognised token.
inline std::string notice(const std::string& token) {
  return "\n[" + token + "]\n";
}

inline const std::string& headingSeparator() {
  static const std::string separator = "***************************** ";
  return separator;
}

// The report block of line i: empty line, heading line, token lines.
inline std::string reportBlock(std::size_t i,
                               const std::vector<std::string>& tokenVect,
                               const std::vector<tokenCategory>& categoryVect) {
  std::string block = "\n" + headingSeparator() + "Lexical Info of Line " +
                      std::to_string(i) + headingSeparator() + "\n";
  for (std::size_t j = 0; j < tokenVect.size(); ++j) {
    const int code = categoryVect[j];
    const std::string_view label =
        code >= 0 && code < 16 ? kLabels[code] : kLabels[16];
    block += "Token[" + std::to_string(j) + "]:" + tokenVect[j] + "\t\t";
    block += label;
    block += '\n';
  }
  return block;
}

}  // namespace fuzzsupport

#endif  // LEXER_FUZZ_FUZZ_SUPPORT_H
