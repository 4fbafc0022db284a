// fuzz_support.h - small helpers shared by the fuzz targets: a check that
// stops the run with a message, a guard that captures std::cout, and white
// space as the language defines it. The texts the program writes are in
// tests/support/expected_output.h.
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

}  // namespace fuzzsupport

#endif  // LEXER_FUZZ_FUZZ_SUPPORT_H
