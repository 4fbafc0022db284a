// SPDX-License-Identifier: MIT
// test_support.h - small helpers shared by the unit tests, on top of the
// output capture that all tests share.
#ifndef LEXER_TESTS_UNIT_TEST_SUPPORT_H
#define LEXER_TESTS_UNIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "lexer/lexer.h"
#include "tests/support/expected_output.h"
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

// The spans of a line as "column:length", one after the other.
inline std::string spansText(const std::vector<tokenSpan>& spans) {
  std::string text;
  for (const tokenSpan& span : spans) {
    if (!text.empty()) text += ' ';
    text += std::to_string(span.column) + ":" + std::to_string(span.length);
  }
  return text;
}

// The tokens and categories (and spans, if given) of one line as two sides
// give them, row by row, with the first row that differs marked ">>". A
// side may have fewer categories than tokens (or none), shown as "-".
struct tokenColumn {
  const char* name;
  const std::vector<std::string>& tokens;
  const std::vector<tokenCategory>& categories;
  const std::vector<tokenSpan>* spans = nullptr;
};

inline std::string sideBySide(const tokenColumn& left,
                              const tokenColumn& right) {
  const auto cell = [](const tokenColumn& side, std::size_t k) {
    if (k >= side.tokens.size()) return std::string("(none)");
    std::string text = escaped(side.tokens[k]) + " ";
    text += k < side.categories.size()
                ? std::string(expectedOutput::labelOf(side.categories[k]))
                : "-";
    if (side.spans != nullptr) {
      text += ' ';
      text += k < side.spans->size() ? spansText({(*side.spans)[k]}) : "-";
    }
    return text;
  };
  const std::size_t rows = std::max(left.tokens.size(), right.tokens.size());
  std::string out =
      "\n      " + std::string(left.name) + " | " + right.name + "\n";
  bool marked = false;
  for (std::size_t k = 0; k < rows; ++k) {
    const std::string a = cell(left, k);
    const std::string b = cell(right, k);
    const bool first = !marked && a != b;
    marked = marked || first;
    char index[32];
    std::snprintf(index, sizeof index, "%s%3zu  ", first ? ">>" : "  ", k);
    out += index + a + std::string(a.size() < 30 ? 30 - a.size() : 1, ' ') +
           "| " + b + "\n";
  }
  if (!marked) out += "  (the same tokens and categories)\n";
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

#ifdef LEXER_SOURCE_DIR
// Calls visit(path, bytes) for each file of the end-to-end fixtures and of
// the fuzz corpus, and gives the number of files read: none where the
// source tree cannot be read (a cross build's tests run elsewhere).
template <typename Visit>
std::size_t forEachFixtureFile(Visit visit) {
  namespace fs = std::filesystem;
  const fs::path root = LEXER_SOURCE_DIR;
  std::size_t files = 0;
  for (const char* folder : {"tests/e2e/fixtures", "fuzz/corpus"}) {
    std::error_code error;
    if (!fs::is_directory(root / folder, error)) continue;
    for (const auto& entry :
         fs::recursive_directory_iterator(root / folder, error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      visit(entry.path(), std::string{std::istreambuf_iterator<char>(in), {}});
      ++files;
    }
  }
  return files;
}
#endif

}  // namespace unit

#endif  // LEXER_TESTS_UNIT_TEST_SUPPORT_H
