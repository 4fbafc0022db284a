// SPDX-License-Identifier: MIT
// line_output.h - how the library hands its output lines to std::cout.
// Internal to the library; not installed.
#ifndef LEXER_LINE_OUTPUT_H
#define LEXER_LINE_OUTPUT_H

#include <charconv>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <ios>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace lexer_internal {

// Writes one whole line, given in pieces, the last ending in its line feed,
// to std::cout and flushes it: what write() and flush() do, with one check
// of the stream's state for all instead of a sentry each. A stream in error
// writes nothing, a tied stream is flushed first, a failed write or flush
// sets badbit.
inline void writeToCout(std::initializer_list<std::string_view> pieces) {
  std::ostream& out = std::cout;
  if (!out.good()) return;
  if (out.tie() != nullptr) out.tie()->flush();
  std::streambuf* const buffer = out.rdbuf();
  bool failed = buffer == nullptr;
  for (const std::string_view piece : pieces) {
    const auto count = static_cast<std::streamsize>(piece.size());
    failed = failed || buffer->sputn(piece.data(), count) != count;
  }
  if (failed || buffer->pubsync() == -1) out.setstate(std::ios::badbit);
}

// An output line is made of pieces: texts, and indexes written in decimal.
inline constexpr std::size_t kMaxIndexDigits = 20;  // of a 64-bit size_t

inline std::size_t roomFor(std::string_view text) { return text.size(); }
inline std::size_t roomFor(std::size_t) { return kMaxIndexDigits; }

// Copies a piece to out and returns the end of the copy.
inline char* putPiece(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
inline char* putPiece(char* out, std::size_t index) {
  return std::to_chars(out, out + kMaxIndexDigits, index).ptr;
}

// Writes the pieces and a line feed as one line, built in a scratch string
// that only ever grows, so that each line reaches the stream whole. The
// pieces are put one by one, so that those of fixed size compile to plain
// moves.
template <typename... Pieces>
void writePieces(std::string& scratch, const Pieces&... pieces) {
  const std::size_t room = (roomFor(pieces) + ... + 1);
  if (scratch.size() < room) scratch.resize(room);
  char* out = scratch.data();
  ((out = putPiece(out, pieces)), ...);
  *out++ = '\n';
  writeToCout(
      {{scratch.data(), static_cast<std::size_t>(out - scratch.data())}});
}

// The notice for an unrecognised token: a line end, then the token in
// square brackets and a line end. Each line end is flushed. The token goes
// to the stream as it is, not copied, since it may be as long as a line.
inline void writeNotice(std::string_view token) {
  writeToCout({"\n"});
  writeToCout({"[", token, "]\n"});
}

}  // namespace lexer_internal

#endif  // LEXER_LINE_OUTPUT_H
