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
#include <vector>

#include "lexer/lexer.h"

namespace {

// How a character of the line is copied into the spaced line.
enum class spacingRule : unsigned char {
  blank,          // white space: one space for the last of a run
  wordChar,       // letter, digit or ".": ends a token unless one follows
  alwaysEnds,     // , : ; + - * % ! ( ) { }: always ends a token
  endsUnlessSame, // = / & |: ends a token unless the same character follows
  endsUnlessEq,   // < >: ends a token unless "=" follows
  quote,          // opens a string literal, copied whole
  joins,          // any other byte, 0x80 and above included: never ends one
};

constexpr bool isAsciiWhiteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');  // \t \n \v \f \r
}

constexpr bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

constexpr std::array<spacingRule, 256> makeSpacingRules() {
  std::array<spacingRule, 256> rules{};
  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<unsigned char>(c);
    spacingRule rule = spacingRule::joins;
    if (isAsciiWhiteSpace(ch)) {
      rule = spacingRule::blank;
    } else if (isAsciiLetterOrDigit(ch) || ch == '.') {
      rule = spacingRule::wordChar;
    } else if (std::string_view(",:;+-*%!(){}").find(static_cast<char>(ch)) !=
               std::string_view::npos) {
      rule = spacingRule::alwaysEnds;
    } else if (ch == '=' || ch == '/' || ch == '&' || ch == '|') {
      rule = spacingRule::endsUnlessSame;
    } else if (ch == '<' || ch == '>') {
      rule = spacingRule::endsUnlessEq;
    } else if (ch == '"') {
      rule = spacingRule::quote;
    }
    rules[static_cast<std::size_t>(c)] = rule;
  }
  return rules;
}

constexpr std::array<spacingRule, 256> kSpacingRules = makeSpacingRules();

// The rule of a byte; the terminating NUL falls under `joins`, so it is
// neither white space nor a word character, as the lookahead needs.
spacingRule ruleOf(char c) {
  return kSpacingRules[static_cast<unsigned char>(c)];
}

bool isBlank(char c) { return ruleOf(c) == spacingRule::blank; }

// Writes the spaced line of line[0, length) to out and returns its end.
// line[length] must be the terminating NUL: it is the lookahead of the last
// character. out must have room for 2 * length + 1 characters, the most the
// rules can append (a character and its separating space for each
// character, or one closing quote more for an unterminated literal).
char* spaceLine(const char* line, std::size_t length, char* out) {
  std::size_t i = 0;
  while (i < length) {
    const char current = line[i];
    const char next = line[i + 1];
    bool endsToken = false;
    switch (ruleOf(current)) {
      case spacingRule::blank:
        // Only the last space of a run is copied; it is the separator.
        if (!isBlank(next)) *out++ = ' ';
        ++i;
        continue;
      case spacingRule::wordChar:
        endsToken = ruleOf(next) != spacingRule::wordChar;
        break;
      case spacingRule::alwaysEnds:
        endsToken = true;
        break;
      case spacingRule::endsUnlessSame:
        endsToken = next != current;
        break;
      case spacingRule::endsUnlessEq:
        endsToken = next != '=';
        break;
      case spacingRule::joins:
        break;
      case spacingRule::quote: {
        // The literal is copied whole, white space as spaces, up to its
        // closing quote or, when it has none, up to the end of the line,
        // where a closing quote is supplied.
        *out++ = '"';
        ++i;
        while (i < length && line[i] != '"') {
          *out++ = isBlank(line[i]) ? ' ' : line[i];
          ++i;
        }
        *out++ = '"';
        if (i < length) ++i;  // past the closing quote
        continue;
      }
    }
    *out++ = current;
    // A separating space is left out before white space: the last space
    // of that run is copied in its own turn.
    if (endsToken && !isBlank(next)) *out++ = ' ';
    ++i;
  }
  return out;
}

// Calls emit(begin, end) for each token of the spaced line [begin, end), in
// order. A token that begins with a double quote runs through the next
// double quote, or to the end of the spaced line; any other token runs up to
// the next space. Tokens are short, so a plain loop beats a library search.
template <typename Emit>
void forEachToken(const char* begin, const char* end, Emit emit) {
  const char* p = begin;
  while (p < end && *p == ' ') ++p;
  while (p < end) {
    const char* stop = p + 1;
    if (*p == '"') {
      while (stop < end && *stop != '"') ++stop;
      if (stop < end) ++stop;  // the closing quote belongs to the token
    } else {
      while (stop < end && *stop != ' ') ++stop;
    }
    emit(p, stop);
    p = stop;
    while (p < end && *p == ' ') ++p;
  }
}

// Spaced lines up to this size are built on the stack.
constexpr std::size_t kStackBufferSize = 1024;

// The first tokens of a line are located once and remembered here, so that
// the common line is scanned once for the count and not again for the
// tokens. A line with more tokens is scanned a second time.
constexpr std::size_t kRememberedTokens = 128;

struct tokenSpan {
  const char* begin;
  const char* end;
};

}  // namespace

void tokenizeLine(const char* line, std::vector<std::string>& tokenVect) {
  const std::size_t length = std::strlen(line);
  const std::size_t room = 2 * length + 1;

  std::array<char, kStackBufferSize> stackBuffer;
  std::unique_ptr<char[]> heapBuffer;
  char* tokenBuffer = stackBuffer.data();
  if (room > stackBuffer.size()) {
    heapBuffer.reset(new char[room]);
    tokenBuffer = heapBuffer.get();
  }
  const char* tokenBufferEnd = spaceLine(line, length, tokenBuffer);

  std::array<tokenSpan, kRememberedTokens> spans;
  std::size_t tokenCount = 0;
  forEachToken(tokenBuffer, tokenBufferEnd,
               [&spans, &tokenCount](const char* begin, const char* end) {
                 if (tokenCount < spans.size()) spans[tokenCount] = {begin, end};
                 ++tokenCount;
               });

  // The line has been read whole: only now is the output touched, so the
  // line may live inside tokenVect.
  tokenVect.clear();
  tokenVect.reserve(tokenCount);
  if (tokenCount <= spans.size()) {
    for (std::size_t k = 0; k < tokenCount; ++k) {
      tokenVect.emplace_back(spans[k].begin, spans[k].end);
    }
  } else {
    forEachToken(tokenBuffer, tokenBufferEnd,
                 [&tokenVect](const char* begin, const char* end) {
                   tokenVect.emplace_back(begin, end);
                 });
  }
}

void tokenizeLine(std::string line, std::vector<std::string>& tokenVect) {
  // The character data ends at the first NUL, whatever follows it.
  tokenizeLine(line.c_str(), tokenVect);
}
