// SPDX-License-Identifier: MIT
// tokenize.cpp - cuts one program line into its tokens.
//
// Conceptually the line goes through three passes: white space becomes
// spaces; the spacing pass builds the spaced line, in which tokens stand
// apart by single spaces and string literals are copied whole; the splitting
// pass cuts the spaced line at its spaces, keeping each literal in one token.
// The first two passes are done together here, reading the line once, and
// the tokens are counted before they are built so that the token vector is
// allocated once and at its exact size.
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/fill_tables.h"
#include "lexer/lexer.h"
#include "lexer/rules.h"

namespace {

using lexer_internal::blank;
using lexer_internal::charClass;
using lexer_internal::classCount;
using lexer_internal::classOf;
using lexer_internal::endsToken;
using lexer_internal::quote;

// What the spacing pass appends for a character and its successor, as two
// bits: bit 0, the character itself (a space for white space); bit 1, a
// separating space after it. A run of white space gives one space, for its
// last character; no separating space is added before white space, which
// gives its own.
constexpr std::array<std::array<unsigned char, classCount>, classCount>
makeSpacingActions() {
  std::array<std::array<unsigned char, classCount>, classCount> actions{};
  for (int c = 0; c < classCount; ++c) {
    for (int n = 0; n < classCount; ++n) {
      const auto current = static_cast<charClass>(c);
      const auto next = static_cast<charClass>(n);
      const bool copied = current != blank || next != blank;
      const bool separated =
          current != blank && next != blank && endsToken(current, next);
      actions[static_cast<std::size_t>(c)][static_cast<std::size_t>(n)] =
          static_cast<unsigned char>((copied ? 1U : 0U) |
                                     (separated ? 2U : 0U));
    }
  }
  return actions;
}

constexpr auto kSpacingActions = makeSpacingActions();

// Writes the spaced line of line[0, length) to out and returns its end.
// line[length] must be the terminating NUL: it is the lookahead of the last
// character. out must have room for 2 * length + 2 characters: the rules
// append at most a character and a separator for each character, or one
// closing quote more for an unterminated literal, and each step may write
// one byte beyond what it keeps.
char* spaceLine(const char* line, std::size_t length, char* out) {
  std::size_t i = 0;
  while (i < length) {
    const char current = line[i];
    const charClass currentClass = classOf(current);
    if (currentClass == quote) {
      // The literal is copied whole, white space as spaces, up to its
      // closing quote or, when it has none, up to the end of the line,
      // where a closing quote is supplied.
      *out++ = '"';
      ++i;
      while (i < length && line[i] != '"') {
        *out++ = classOf(line[i]) == blank ? ' ' : line[i];
        ++i;
      }
      *out++ = '"';
      if (i < length) ++i;  // past the closing quote
      continue;
    }
    // Both bytes are written and only the ones the action keeps are
    // counted, which spares a branch on every character.
    const unsigned action = kSpacingActions[currentClass][classOf(line[i + 1])];
    *out = currentClass == blank ? ' ' : current;
    out += action & 1U;
    *out = ' ';
    out += action >> 1U;
    ++i;
  }
  return out;
}

// The splitting pass, one token at a time. `p` stands at a token or at the
// spaces before one; returns the token's end and leaves `p` at its
// beginning. A token that begins with a double quote runs through the next
// double quote, or to the end of the spaced line; any other token runs up to
// the next space. Tokens are short, so a plain loop beats a library search.
const char* nextToken(const char*& p, const char* end) {
  while (p < end && *p == ' ') ++p;
  const char* stop = p + 1;
  if (*p == '"') {
    while (stop < end && *stop != '"') ++stop;
    if (stop < end) ++stop;  // the closing quote belongs to the token
  } else {
    while (stop < end && *stop != ' ') ++stop;
  }
  return stop;
}

// Whether a token follows p in the spaced line [p, end).
bool tokenFollows(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p < end;
}

// Spaced lines up to this size are built on the stack.
constexpr std::size_t kStackBufferSize = 1024;

// The first tokens of a line are located once and remembered here, so that
// the common line is scanned once for the count and not again for the
// tokens. The tokens after them are located a second time.
constexpr std::size_t kRememberedTokens = 128;

}  // namespace

void tokenizeLine(const char* line, std::vector<std::string>& tokenVect) {
  const std::size_t length = std::strlen(line);
  const std::size_t room = 2 * length + 2;

  std::array<char, kStackBufferSize> stackBuffer;
  std::unique_ptr<char[]> heapBuffer;
  char* tokenBuffer = stackBuffer.data();
  if (room > stackBuffer.size()) {
    heapBuffer.reset(new char[room]);
    tokenBuffer = heapBuffer.get();
  }
  const char* const tokenBufferEnd = spaceLine(line, length, tokenBuffer);

  std::array<std::string_view, kRememberedTokens> spans;
  std::size_t tokenCount = 0;
  const char* p = tokenBuffer;
  while (tokenFollows(p, tokenBufferEnd)) {
    const char* const stop = nextToken(p, tokenBufferEnd);
    if (tokenCount < spans.size()) {
      spans[tokenCount] = {p, static_cast<std::size_t>(stop - p)};
    }
    ++tokenCount;
    p = stop;
  }

  // The line has been read whole: only now is the output touched, so the
  // line may live inside tokenVect.
  lexer_internal::tokenVectFiller filler(tokenVect, tokenCount);
  const char* cursor = tokenBuffer;
  for (std::size_t k = 0; k < tokenCount; ++k) {
    lexer_internal::tokenText text;
    if (k < spans.size()) {
      text.bytes = spans[k];
    } else {
      const char* const stop = nextToken(cursor, tokenBufferEnd);
      text.bytes = {cursor, static_cast<std::size_t>(stop - cursor)};
    }
    cursor = text.bytes.data() + text.bytes.size();
    filler.put(text);
  }
}

void tokenizeLine(std::string line, std::vector<std::string>& tokenVect) {
  // The character data ends at the first NUL, whatever follows it.
  tokenizeLine(line.c_str(), tokenVect);
}
