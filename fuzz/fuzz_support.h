// SPDX-License-Identifier: MIT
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
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "tests/support/stream_capture.h"

namespace fuzzsupport {

// Reports a broken invariant on the C stdout (std::cout may be captured at
// that moment) and aborts, which libFuzzer and the replay runner both count
// as a finding.
[[noreturn]] inline void fail(const char* file, int line, const char* what) {
  std::fprintf(stdout, "%s:%d: check failed: %s\n", file, line, what);
  std::fflush(stdout);
  std::abort();
}

#define FUZZ_CHECK(condition)                                              \
  do {                                                                     \
    if (!(condition)) ::fuzzsupport::fail(__FILE__, __LINE__, #condition); \
  } while (false)

// Sends std::cout into a string for as long as it lives, or until
// restore(), which also clears the state a failed write may have left.
class coutCapture : public testSupport::StreamCapture {
 public:
  coutCapture() : StreamCapture(std::cout) {}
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
