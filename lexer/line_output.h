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
#include <type_traits>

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

// Appends the pieces and a line feed to a string, as writePieces writes
// them.
template <typename... Pieces>
void appendPieces(std::string& out, const Pieces&... pieces) {
  char digits[kMaxIndexDigits];
  [[maybe_unused]] const auto append = [&out, &digits](const auto& piece) {
    if constexpr (std::is_convertible_v<decltype(piece), std::string_view>) {
      out.append(std::string_view(piece));
    } else {
      out.append(digits, putPiece(digits, std::size_t{piece}));
    }
  };
  (append(pieces), ...);
  out += '\n';
}

// The notice for an unrecognised token: a line end, then the token in
// square brackets and a line end, as two writes of put(pieces), so that
// each line end is flushed on its own at the console. The token goes on as
// it is, not copied, since it may be as long as a line.
template <typename Put>
void noticePieces(std::string_view token, Put&& put) {
  put({"\n"});
  put({"[", token, "]\n"});
}

inline void writeNotice(std::string_view token) {
  noticePieces(token, writeToCout);
}
inline void appendNotice(std::string& out, std::string_view token) {
  noticePieces(token, [&out](std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) out.append(piece);
  });
}

// The report block of one line, numbered `index`: an empty line, the
// heading, then one line per token of the `count`; tokenAt(j) gives token
// j's text and label. putLine(pieces...) writes one line, as writePieces or
// appendPieces.
inline constexpr std::string_view kHeadingSeparator =
    "***************************** ";

template <typename TokenAt, typename PutLine>
void reportBlock(std::size_t index, std::size_t count, TokenAt&& tokenAt,
                 PutLine&& putLine) {
  putLine();
  putLine(kHeadingSeparator, "Lexical Info of Line ", index,
          kHeadingSeparator);
  for (std::size_t j = 0; j < count; ++j) {
    const auto [text, label] = tokenAt(j);
    putLine("Token[", j, "]:", text, "\t\t", label);
  }
}

}  // namespace lexer_internal

#endif  // LEXER_LINE_OUTPUT_H
