// test_support.h - output capture and small helpers shared by the unit
// tests.
#ifndef LEXER_TESTS_UNIT_TEST_SUPPORT_H
#define LEXER_TESTS_UNIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace unit {

// A stream buffer without a put area: every character reaches overflow or
// xsputn at once, so the recorded text is exactly what was written, and
// every flush (sync) is recorded as the number of bytes written before it.
class RecordingBuffer : public std::streambuf {
 public:
  const std::string& text() const { return text_; }
  const std::vector<std::size_t>& flushOffsets() const { return flushes_; }

 protected:
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      text_.push_back(traits_type::to_char_type(ch));
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    flushes_.push_back(text_.size());
    return 0;
  }

 private:
  std::string text_;
  std::vector<std::size_t> flushes_;
};

// Swaps a stream's buffer for a recording one for its own lifetime.
class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& stream)
      : stream_(stream), previous_(stream.rdbuf(&buffer_)) {}
  ~StreamCapture() { stream_.rdbuf(previous_); }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  const std::string& text() const { return buffer_.text(); }
  const std::vector<std::size_t>& flushOffsets() const {
    return buffer_.flushOffsets();
  }

 private:
  std::ostream& stream_;
  std::streambuf* previous_;
  RecordingBuffer buffer_;
};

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
