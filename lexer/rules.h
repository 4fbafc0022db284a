// SPDX-License-Identifier: MIT
// rules.h - every lexical rule of the language, as data, in one place.
// Internal to the library; not installed.
//
// Two sets of rules live here:
// - where tokens end: each byte has a class, and whether a character ends
//   its token depends only on its class and on the class of the character
//   after it (endsToken). The spacing pass of tokenize.cpp and the one-pass
//   scanner of scan.cpp both follow this table.
// - which category a token has (categoryOf): a table of the exact-match
//   literals (keywords and operators), the identifier and number rules over
//   the kinds of the token's bytes, and the string-literal rule.
#ifndef LEXER_RULES_H
#define LEXER_RULES_H

#include <array>
#include <cstddef>
#include <string_view>

#include "lexer/lexer.h"

namespace lexer_internal {

// ---------------------------------------------------------------------------
// Where tokens end.

// What a character of the line is to the spacing rules. The characters that
// end a token unless a particular character follows each have a class of
// their own, so that "the same character follows" is a test of classes.
enum charClass : unsigned char {
  joins,       // any byte not named below, 0x80 and above included: copied,
               // and never ends a token
  blank,       // white space: becomes one space for the last of a run
  wordChar,    // letter, digit or ".": ends a token unless another follows
  alwaysEnds,  // , : ; + - * % ! ( ) { }: always ends a token
  equalsSign,  // = / & | end a token unless the same character follows
  slash,
  ampersand,
  bar,
  lessThan,  // < > end a token unless "=" follows
  greaterThan,
  quote,    // opens a string literal, copied whole
  lineEnd,  // NUL: the end of the line; as a lookahead it is like `joins`
  classCount
};

constexpr bool isAsciiWhiteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');  // \t \n \v \f \r
}
constexpr bool isAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr charClass classify(unsigned char c) {
  if (c == '\0') return lineEnd;
  if (isAsciiWhiteSpace(c)) return blank;
  if (isAsciiLetter(c) || isAsciiDigit(c) || c == '.') return wordChar;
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

inline constexpr std::array<charClass, 256> kClasses = makeClasses();

inline charClass classOf(char c) {
  return kClasses[static_cast<unsigned char>(c)];
}

// Whether a character of class `current` ends its token when a character of
// class `next` follows it. A following blank or the end of the line ends
// every token too, which the callers test themselves: the spacing pass
// because a blank brings its own space, the scanner because the line ends.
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

// The same as a table, bit `next` of entry `current`.
constexpr std::array<unsigned, classCount> makeEndings() {
  std::array<unsigned, classCount> endings{};
  for (int c = 0; c < classCount; ++c) {
    for (int n = 0; n < classCount; ++n) {
      if (endsToken(static_cast<charClass>(c), static_cast<charClass>(n))) {
        endings[static_cast<std::size_t>(c)] |= 1U << n;
      }
    }
  }
  return endings;
}
inline constexpr std::array<unsigned, classCount> kEndings = makeEndings();

// ---------------------------------------------------------------------------
// Which category a token has.

// The tokens that a category takes by exact, whole-string match. Their sets
// are disjoint from each other and from the identifier, number and string
// rules below, except that every keyword is also an identifier: the table
// is looked up first, which puts the keywords ahead of the identifiers.
struct exactLiteral {
  std::string_view text;
  tokenCategory category;
};

inline constexpr exactLiteral kExactLiterals[] = {
    {"display", KEYWORD},    {"read", KEYWORD},
    {"return", KEYWORD},     {"if", KEYWORD},
    {"else", KEYWORD},       {"while", KEYWORD},
    {"function", KEYWORD},   {"=", ASSIGNEMT_OP},
    {"&&", LOGICAL_OP},      {"||", LOGICAL_OP},
    {"!", LOGICAL_OP},       {"+", NUMERICAL_OP},
    {"-", NUMERICAL_OP},     {"*", NUMERICAL_OP},
    {"/", NUMERICAL_OP},     {"%", NUMERICAL_OP},
    {">", RELATIONAL_OP},    {"==", RELATIONAL_OP},
    {"<", RELATIONAL_OP},    {">=", RELATIONAL_OP},
    {"<=", RELATIONAL_OP},   {":", COLON},
    {";", SEMICOLON},        {",", COMMA},
    {"(", LEFT_PARENTHESIS}, {")", RIGHT_PARENTHESIS},
    {"{", LEFT_CURLYBRACE},  {"}", RIGHT_CURLYBRACE},
    {"//", COMMENT},
};

// Every category but the four that a rule decides has its literals here.
constexpr bool everyExactCategoryListed() {
  for (int code = 0; code < UNKNOWN; ++code) {
    if (code == ID_NAME || code == NUMERICAL_LITERAL || code == STRING_LITERAL)
      continue;
    bool found = false;
    for (const exactLiteral& literal : kExactLiterals) {
      found = found || literal.category == code;
    }
    if (!found) return false;
  }
  return true;
}
static_assert(everyExactCategoryListed(),
              "every category that is matched exactly has its literals");

// The kinds of byte that the identifier and number rules tell apart, as
// bits, so that a scan can gather the kinds of a token's bytes by OR.
inline constexpr unsigned char letterKind = 1;
inline constexpr unsigned char digitKind = 2;
inline constexpr unsigned char pointKind = 4;
inline constexpr unsigned char otherKind = 8;

constexpr unsigned char kindOf(unsigned char c) {
  if (isAsciiLetter(c)) return letterKind;
  if (isAsciiDigit(c)) return digitKind;
  if (c == '.') return pointKind;
  return otherKind;
}

constexpr std::array<unsigned char, 256> makeKinds() {
  std::array<unsigned char, 256> kinds{};
  for (std::size_t c = 0; c < kinds.size(); ++c) {
    kinds[c] = kindOf(static_cast<unsigned char>(c));
  }
  return kinds;
}
inline constexpr std::array<unsigned char, 256> kKinds = makeKinds();

// The identifier and number rules, from the kind of a token's first byte,
// the OR of the kinds of all its bytes and its number of points (0, 1, or
// more; only counted when it can matter). An identifier is a letter
// followed by letters and digits; a number is digits with at most one point
// anywhere, but not the lone point (the empty token passes). Returns
// UNKNOWN when neither rule holds.
constexpr tokenCategory wordCategory(unsigned firstKind, unsigned kinds,
                                     std::size_t points, std::size_t size) {
  if (firstKind == letterKind &&
      (kinds & ~unsigned{letterKind | digitKind}) == 0U) {
    return ID_NAME;
  }
  if ((kinds & ~unsigned{digitKind | pointKind}) == 0U && points <= 1 &&
      !(size == 1 && points == 1)) {
    return NUMERICAL_LITERAL;
  }
  return UNKNOWN;
}

// The exact-match literals by length and first byte, as an index into
// kExactLiterals, or -1. No two literals share both, so one comparison
// decides whether a token is one of them.
inline constexpr std::size_t kLongestLiteral = 8;

constexpr std::array<std::array<signed char, 128>, kLongestLiteral + 1>
makeLiteralIndex() {
  std::array<std::array<signed char, 128>, kLongestLiteral + 1> index{};
  for (auto& row : index) row.fill(-1);
  std::size_t k = 0;
  for (const exactLiteral& literal : kExactLiterals) {
    index[literal.text.size()][static_cast<unsigned char>(literal.text[0])] =
        static_cast<signed char>(k++);
  }
  return index;
}
inline constexpr auto kLiteralIndex = makeLiteralIndex();

constexpr bool literalsFitTheIndex() {
  std::size_t k = 0;
  for (const exactLiteral& literal : kExactLiterals) {
    const std::size_t size = literal.text.size();
    const auto first = static_cast<unsigned char>(literal.text[0]);
    if (size == 0 || size > kLongestLiteral || first >= 128) return false;
    if (kLiteralIndex[size][first] != static_cast<signed char>(k++)) {
      return false;  // another literal of the same length and first byte
    }
    // Only keywords may also pass the identifier or number rule.
    unsigned kinds = 0;
    std::size_t points = 0;
    for (const char c : literal.text) {
      kinds |= kindOf(static_cast<unsigned char>(c));
      points += c == '.' ? 1 : 0;
    }
    const bool isKeyword = literal.category == KEYWORD;
    if ((wordCategory(kindOf(first), kinds, points, size) == ID_NAME) !=
        isKeyword) {
      return false;
    }
    if (wordCategory(kindOf(first), kinds, points, size) == NUMERICAL_LITERAL ||
        first == '"') {
      return false;
    }
  }
  return true;
}
static_assert(literalsFitTheIndex(),
              "literals are told apart by length and first byte, and only "
              "keywords pass another rule");

// The category of an exact-match literal, or UNKNOWN when `token` is none.
constexpr tokenCategory literalCategory(std::string_view token) {
  if (token.empty() || token.size() > kLongestLiteral) return UNKNOWN;
  const auto first = static_cast<unsigned char>(token[0]);
  if (first >= 128) return UNKNOWN;
  const int k = kLiteralIndex[token.size()][first];
  if (k < 0) return UNKNOWN;
  // The length and the first byte are known to match.
  const exactLiteral& literal = kExactLiterals[static_cast<std::size_t>(k)];
  for (std::size_t j = 1; j < token.size(); ++j) {
    if (token[j] != literal.text[j]) return UNKNOWN;
  }
  return literal.category;
}

// The category of any token, empty or not, with any bytes in it.
inline tokenCategory categoryOf(std::string_view token) {
  const tokenCategory literal = literalCategory(token);
  if (literal != UNKNOWN) return literal;
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
    return STRING_LITERAL;
  }
  unsigned kinds = 0;
  std::size_t points = 0;
  for (const char c : token) {
    kinds |= kKinds[static_cast<unsigned char>(c)];
    points += c == '.' ? 1 : 0;
  }
  const unsigned firstKind =
      token.empty() ? 0U : kKinds[static_cast<unsigned char>(token[0])];
  return wordCategory(firstKind, kinds, points, token.size());
}

}  // namespace lexer_internal

#endif  // LEXER_RULES_H
