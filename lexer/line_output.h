// SPDX-License-Identifier: MIT
// line_output.h - how the library hands its output lines to std::cout.
// Internal to the library; not installed.
#ifndef LEXER_LINE_OUTPUT_H
#define LEXER_LINE_OUTPUT_H

#include <cstddef>
#include <ios>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace lexer_internal {

// Writes one whole line, its line feed included, to std::cout and flushes
// it: what write() and flush() do, with one check of the stream's state for
// both instead of a sentry each. A stream in error writes nothing, a tied
// stream is flushed first, a failed write or flush sets badbit.
inline void writeLine(const char* text, std::size_t length) {
  std::ostream& out = std::cout;
  if (!out.good()) return;
  if (out.tie() != nullptr) out.tie()->flush();
  std::streambuf* const buffer = out.rdbuf();
  const auto count = static_cast<std::streamsize>(length);
  if (buffer == nullptr || buffer->sputn(text, count) != count ||
      buffer->pubsync() == -1) {
    out.setstate(std::ios::badbit);
  }
}

// The notice for an unrecognised token: a line end, then the token in
// square brackets and a line end. Each line end is flushed.
inline void writeNotice(std::string_view token) {
  writeLine("\n", 1);
  std::string notice;
  notice.reserve(token.size() + 3);
  notice += '[';
  notice += token;
  notice += "]\n";
  writeLine(notice.data(), notice.size());
}

}  // namespace lexer_internal

#endif  // LEXER_LINE_OUTPUT_H
