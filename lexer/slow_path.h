// SPDX-License-Identifier: MIT
// slow_path.h - the scanner's path for the lines its planes leave alone (a
// NUL inside, a quote joined into a token, a line too long for the buffer):
// the same rule of continuesInto and the same categories, a byte at a time.
// Internal to the library; not installed.
#ifndef LEXER_SLOW_PATH_H
#define LEXER_SLOW_PATH_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "lexer/rules.h"
#include "lexer/token_vect_filler.h"

namespace lexer_internal {

// The line offset of the bytes the spaced line adds: from no byte.
inline constexpr std::size_t kNoByte = ~std::size_t{0};

// The tokens of a line (its `size` bytes, or up to a NUL among them), as
// the splitting pass cuts its spaced line, which is followed a byte at a
// time, each byte with the line offset it comes from. Calls emit(token,
// length, span, category) for each. Unless `build`, it only measures and
// `token` stays empty; with it, start(token) is called as each token begins
// (to give it room), and emit may take the string away. The category is
// worked out from the line's bytes, not from `token`, so that it comes
// without the token being built: a token that does not begin with a quote
// is the bytes of its span, unless the closing quote given to an
// unterminated literal ends it (a quote then stands in it, and no rule
// takes it); one that begins with a quote is a string literal when it has
// two bytes or more and its last is a quote.
template <typename Start, typename Emit>
void spacedTokens(const char* line, std::size_t size, bool build,
                  Start&& start, Emit&& emit) {
  enum { between, plain, quoted } state = between;
  std::string token;
  std::size_t length = 0;
  std::size_t first = 0, last = 0;  // offsets of its first and last byte
  std::size_t lineLength = 0;       // known before a token of no byte ends
  char lastChar = 0;                // of the token in the spaced line
  bool added = false;               // holds a byte that comes from no byte
  const auto done = [&] {
    const tokenSpan span = first == kNoByte
                               ? tokenSpan{lineLength, 0}
                               : tokenSpan{first, last + 1 - first};
    tokenCategory category = UNKNOWN;
    if (state == quoted) {
      if (length >= 2 && lastChar == '"') category = STRING_LITERAL;
    } else if (!added) {  // a plain token begins with a byte of the line
      category = categoryOf({line + first, span.length});
    }
    state = between;
    emit(token, length, span, category);
  };
  const auto put = [&](char c, std::size_t from) {
    if (state == between) {
      if (c == ' ') return;
      token.clear();  // emit may have taken it away
      if (build) start(token);
      length = 0;
      first = last = from;
      added = false;
      state = c == '"' ? quoted : plain;
    } else if (state == plain && c == ' ') {
      return done();
    }
    if (build) token.push_back(c);
    ++length;
    lastChar = c;
    if (from != kNoByte) {
      last = from;
    } else {
      added = true;
    }
    if (state == quoted && c == '"' && length > 1) done();
  };
  bool inLiteral = false;
  const char* p = line;
  const char* const end = line + size;
  for (; p != end && *p != '\0'; ++p) {
    const std::size_t at = static_cast<std::size_t>(p - line);
    const unsigned char bits = kByteBits[static_cast<unsigned char>(*p)];
    // What ends the line is only a lookahead, of no class.
    const bool lastByte = p + 1 == end || p[1] == '\0';
    const unsigned char nextBits =
        lastByte ? 0 : kByteBits[static_cast<unsigned char>(p[1])];
    const bool blankNext = (nextBits & kBlankBit) != 0;
    if (*p == '"') {
      put('"', at);
      inLiteral = !inLiteral;
    } else if ((bits & kBlankBit) != 0) {
      // A run of blanks outside literals is one space, from its last blank.
      if (inLiteral || !blankNext) put(' ', at);
    } else {
      put(*p, at);
      if (!inLiteral && !blankNext &&
          !continuesInto(bits, nextBits, !lastByte && *p == p[1])) {
        put(' ', kNoByte);
      }
    }
  }
  lineLength = static_cast<std::size_t>(p - line);
  if (inLiteral) put('"', kNoByte);
  if (state != between) done();
}

// The category handed to a sink that takes none: not worked out, not read.
inline constexpr tokenCategory kNotClassified = UNKNOWN;

// Whether a sink reads the tokens' texts: unless it says kTexts false.
template <typename Sink>
inline constexpr bool kTakesTexts = [] {
  if constexpr (requires { Sink::kTexts; }) {
    return Sink::kTexts;
  } else {
    return true;
  }
}();

// Tokens of this size and more are built at their exact size.
inline constexpr std::size_t kLongToken = 4096;

// Stores the tokens of one line (its `size` bytes, or up to a NUL among
// them) through the slow path: sink.begin(count), take(foundToken or
// std::string&&, category, span) for each token, end(); categories only if
// Sink::kCategories. The tokens are measured first, so that each long one
// is built once at its exact size and moved in, and short ones are copied
// from one scratch string: a line that is one huge token costs the line and
// that token. A sink that declares kTexts false gets empty tokens, and
// nothing is built.
template <typename Sink>
void scanSlowLine(const char* line, std::size_t size, Sink& sink) {
  struct longToken {
    std::size_t index, length;
  };
  std::vector<longToken> longTokens;
  std::size_t count = 0;
  const auto noRoom = [](std::string&) {};
  constexpr bool kTexts = kTakesTexts<Sink>;
  spacedTokens(line, size, false, noRoom,
               [&](std::string&, std::size_t length, tokenSpan, tokenCategory) {
                 if (kTexts && length >= kLongToken) {
                   longTokens.push_back({count, length});
                 }
                 ++count;
               });
  sink.begin(count);
  std::size_t index = 0;
  std::size_t nextLong = 0;
  const auto room = [&](std::string& token) {
    if (nextLong < longTokens.size() && longTokens[nextLong].index == index) {
      token.reserve(longTokens[nextLong++].length);
    }
    ++index;
  };
  const auto take = [&sink](std::string& token, std::size_t, tokenSpan span,
                            tokenCategory category) {
    if constexpr (!Sink::kCategories) category = kNotClassified;
    if (token.size() >= kLongToken) {
      sink.take(std::move(token), category, span);
    } else {
      sink.take(foundToken{token}, category, span);
    }
  };
  spacedTokens(line, size, kTexts, room, take);
  sink.end();
}

}  // namespace lexer_internal

#endif  // LEXER_SLOW_PATH_H
