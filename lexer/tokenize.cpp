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

#include "lexer/lexer.h"

namespace {

// What a character of the line is to the spacing rules. The characters
// that end a token unless a particular character follows each have a class
// of their own, so that "the same character follows" is a test of classes.
enum charClass : unsigned char {
  joins,       // any byte not named below, 0x80 and above and NUL included:
               // copied, and never ends a token
  blank,       // white space: becomes one space for the last of a run
  wordChar,    // letter, digit or ".": ends a token unless another follows
  alwaysEnds,  // , : ; + - * % ! ( ) { }: always ends a token
  equalsSign,  // = / & | end a token unless the same character follows
  slash,
  ampersand,
  bar,
  lessThan,  // < > end a token unless "=" follows
  greaterThan,
  quote,  // opens a string literal, copied whole
  classCount
};

constexpr bool isAsciiWhiteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');  // \t \n \v \f \r
}

constexpr bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

constexpr charClass classify(unsigned char c) {
  if (isAsciiWhiteSpace(c)) return blank;
  if (isAsciiLetterOrDigit(c) || c == '.') return wordChar;
  if (std::string_view(",:;+-*%!(){}").find(static_cast<char>(c)) !=
      std::string_view::npos) {
    return alwaysEnds;
  }
  switch (c) {
    case '=': return equalsSign;
    case '/': return slash;
    case '&': return ampersand;
    case '|': return bar;
    case '<': return lessThan;
    case '>': return greaterThan;
    case '"': return quote;
    default: return joins;
  }
}

constexpr std::array<charClass, 256> makeClasses() {
  std::array<charClass, 256> classes{};
  for (std::size_t c = 0; c < classes.size(); ++c) {
    classes[c] = classify(static_cast<unsigned char>(c));
  }
  return classes;
}

constexpr std::array<charClass, 256> kClasses = makeClasses();

charClass classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// Whether a character of class `current` ends its token when a character of
// class `next` follows it (before the exception for a following space).
constexpr bool endsToken(charClass current, charClass next) {
  switch (current) {
    case wordChar: return next != wordChar;
    case alwaysEnds: return true;
    case equalsSign:
    case slash:
    case ampersand:
    case bar: return next != current;
    case lessThan:
    case greaterThan: return next != equalsSign;
    default: return false;
  }
}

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
  const std::size_t room = 2 * length + 2;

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
                 if (tokenCount < spans.size())
                   spans[tokenCount] = {begin, end};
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
