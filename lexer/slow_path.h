// SPDX-License-Identifier: MIT
// slow_path.h - the scanner's path for the lines its planes leave alone (a
// NUL inside, a quote joined into a token, a line too long for the buffer):
// the same rule of continuesLanes and the same categories, a byte at a time.
// Internal to the library; not installed.
#ifndef LEXER_SLOW_PATH_H
#define LEXER_SLOW_PATH_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "lexer/fill_tables.h"
#include "lexer/rules.h"

namespace lexer_internal {

// The slow path: the tokens of a line (up to its first NUL) as the
// splitting pass cuts its spaced line, which is followed a byte at a time
// with the rule of continuesLanes. Calls emit(token, length) for each
// token; without `lengths` it only measures, and `token` stays empty. With
// the tokens' lengths, as measured, each token is built at its exact size,
// and emit may take the string away.
template <typename Emit>
void spacedTokens(const char* line, const std::size_t* lengths, Emit&& emit) {
  enum { between, plain, quoted } state = between;
  std::string token;
  std::size_t length = 0;
  const auto append = [&](char c) {
    if (lengths != nullptr) token.push_back(c);
    ++length;
  };
  const auto done = [&] {
    emit(token, length);
    state = between;
  };
  const auto put = [&](char c) {
    if (state == between) {
      if (c == ' ') return;
      if (lengths != nullptr) {
        token.clear();
        token.reserve(*lengths++);
      }
      length = 0;
      append(c);
      state = c == '"' ? quoted : plain;
    } else if (state == plain && c == ' ') {
      done();
    } else {
      append(c);
      if (state == quoted && c == '"') done();
    }
  };
  bool inLiteral = false;
  for (const char* p = line; *p != '\0'; ++p) {
    const unsigned char bits = kByteBits[static_cast<unsigned char>(*p)];
    // The NUL after the last byte is only a lookahead, of no class.
    const unsigned char nextBits =
        p[1] == '\0' ? 0 : kByteBits[static_cast<unsigned char>(p[1])];
    const bool blankNext = (nextBits & kBlankBit) != 0;
    if (*p == '"') {
      put('"');
      inLiteral = !inLiteral;
    } else if ((bits & kBlankBit) != 0) {
      if (inLiteral || !blankNext) put(' ');
    } else {
      put(*p);
      if (!inLiteral && !blankNext &&
          (continuesLanes(bits, nextBits, *p == p[1] ? 1 : 0) & 1) == 0) {
        put(' ');
      }
    }
  }
  if (inLiteral) put('"');
  if (state != between) done();
}

// Stores the tokens of one line through the slow path. `Sink` has
// begin(count), takeOwned(token, category) for each token and end(); when
// its kCategories is false, the categories are not worked out. The tokens
// are measured first, so that each is built once at its exact size and
// moved into the sink: a line that is one huge token costs the line and
// that token.
template <typename Sink>
void scanSlowLine(const char* line, Sink& sink) {
  std::vector<std::size_t> lengths;
  spacedTokens(line, nullptr, [&lengths](std::string&, std::size_t length) {
    lengths.push_back(length);
  });
  sink.begin(lengths.size());
  spacedTokens(line, lengths.data(), [&sink](std::string& token, std::size_t) {
    tokenCategory category = UNKNOWN;
    if constexpr (Sink::kCategories) category = categoryOf(token, loadSafe{});
    sink.takeOwned(std::move(token), category);
  });
  sink.end();
}

}  // namespace lexer_internal

#endif  // LEXER_SLOW_PATH_H
