// SPDX-License-Identifier: MIT
// test_support.h - small helpers shared by the unit tests, on top of the
// output capture that all tests share.
#ifndef LEXER_TESTS_UNIT_TEST_SUPPORT_H
#define LEXER_TESTS_UNIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/stream_capture.h"

namespace unit {

using testSupport::RecordingBuffer;
using testSupport::StreamCapture;
using testSupport::StreamRedirect;

// A byte string in C-like escaped form, so that blanks, control characters,
// NUL and high bytes can be read in a failure message.
inline std::string escaped(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (u < 0x20 || u >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
          out += hex;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

inline std::string escaped(const std::vector<std::string>& tokens) {
  std::string out = "{";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i != 0) out += ", ";
    out += escaped(tokens[i]);
  }
  out += '}';
  return out;
}

// Every line feed written must be followed at once by a flush.
inline ::testing::AssertionResult everyLineEndFlushed(
    const StreamCapture& capture) {
  const std::string& text = capture.text();
  const std::vector<std::size_t>& flushes = capture.flushOffsets();
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    while (next < flushes.size() && flushes[next] < i + 1) ++next;
    if (next == flushes.size() || flushes[next] != i + 1) {
      return ::testing::AssertionFailure()
             << "the line feed at byte " << i << " of " << escaped(text)
             << " is not followed by a flush";
    }
  }
  return ::testing::AssertionSuccess();
}

// A fixture that captures std::cout for the whole test and checks that
// nothing was written to std::cerr.
class CapturedOutputTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(err.text(), "") << "nothing may be written to std::cerr";
  }

  StreamCapture out{std::cout};
  StreamCapture err{std::cerr};
};

}  // namespace unit

#endif  // LEXER_TESTS_UNIT_TEST_SUPPORT_H
