// SPDX-License-Identifier: MIT
// rules.h - every lexical rule, as data. Internal to the library; not
// installed.
//
// Where tokens end: by each byte's class (byteBits) and the next byte's
// (continuesInto). Which category a token has: the exact-match literals
// (kExactLiterals), the word rule for identifiers and numbers, the string
// rule. Three paths work categories out from these tables: categoryOf, the
// reference, for the slow path and tokens over 8 bytes; categoryOfFound in
// scanner.h for the tokens of up to 8 bytes the planes find, through the
// word rule worked out ahead (kFound); classify.cpp's predicates in
// their fixed order for classifyTokens. Tests hold all three to the tests'
// reference lexer.
//
// How to add a token. `<=` is {"<=", RELATIONAL_OP} in kExactLiterals, and
// one token because byteBits gives "<" kEqualsFollowsBit and "=" kEqualsBit,
// which continuesInto joins. To add `!=`: put {"!=", RELATIONAL_OP} in
// kExactLiterals and move "!" from the set of bytes that always end their
// token to "<>" in byteBits; the pair table, the slots, kFound and
// the predicates follow. The static_asserts below name any limit it breaks.
// Then the tests: the literal table of tests/unit/rules_table_test.cpp, and
// tests/support/reference_lexer.cpp (its literals and its spacing rows),
// which the differential tests and the fuzz targets compare against.
#ifndef LEXER_RULES_H
#define LEXER_RULES_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "lexer/lexer.h"

namespace lexer_internal {

// Bytes and 8-byte words. A word holds eight bytes of a line, the first in
// its lowest bits whatever the machine's byte order; each byte is a lane.

using word = std::uint64_t;

inline constexpr word kLanes = 0x0101010101010101U;  // bit 0 of every lane
inline constexpr word kHighBits = 0x8080808080808080U;

// The first n bytes (n <= 8) at p, the first in the lowest bits and the
// rest zero, without reading beyond them.
constexpr word loadBytes(const char* p, std::size_t n) {
  if (n == 8 && std::endian::native == std::endian::little &&
      !std::is_constant_evaluated()) {
    word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  word w = 0;
  for (std::size_t k = n; k-- > 0;) {
    w = (w << 8) | static_cast<unsigned char>(p[k]);
  }
  return w;
}

// The lanes below lane n, all bits set (1 <= n <= 8).
constexpr word lowLanes(std::size_t n) { return ~word{0} >> (64 - 8 * n); }

// The high bit of each lane of x (whose high bits are clear) that is at
// least c.
constexpr word lanesAtLeast(word x, unsigned c) {
  return (x + (0x80U - c) * kLanes) & kHighBits;
}

// Lanes whose byte is zero get 0x01, the others 0.
constexpr word zeroLanes(word x) {
  const word low7 = x & ~kHighBits;
  return (~((low7 + ~kHighBits) | x) & kHighBits) >> 7;
}

// Where tokens end.

constexpr bool isAsciiWhiteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');  // \t \n \v \f \r
}
constexpr bool isAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// What a byte is to the spacing rules, as bits. A token ends after a byte
// unless continuesInto says it goes on into the next one.
inline constexpr unsigned char kBlankBit = 0x01;  // white space; NUL too
inline constexpr unsigned char kWordBit = 0x02;   // letter, digit, "."
inline constexpr unsigned char kQuoteBit = 0x04;  // opens a literal
inline constexpr unsigned char kJoinsBit = 0x08;  // any byte not named here
inline constexpr unsigned char kSameBit = 0x10;   // = / & |
inline constexpr unsigned char kEqualsFollowsBit = 0x20;  // < >
inline constexpr unsigned char kEqualsBit = 0x40;         // =
// , : ; + - * % ! ( ) { } have no bit: they always end their token.

constexpr unsigned char byteBits(unsigned char c) {
  const auto in = [c](std::string_view set) {
    return c != 0 && set.find(static_cast<char>(c)) != std::string_view::npos;
  };
  if (c == '\0' || isAsciiWhiteSpace(c)) return kBlankBit;
  if (isAsciiLetter(c) || isAsciiDigit(c) || c == '.') return kWordBit;
  if (in(",:;+-*%!(){}")) return 0;
  if (c == '=') return kSameBit | kEqualsBit;
  if (in("/&|")) return kSameBit;
  if (in("<>")) return kEqualsFollowsBit;
  if (c == '"') return kQuoteBit;
  return kJoinsBit;
}

inline constexpr std::array<unsigned char, 256> kByteBits = [] {
  std::array<unsigned char, 256> bits{};
  for (std::size_t c = 0; c < bits.size(); ++c) {
    bits[c] = byteBits(static_cast<unsigned char>(c));
  }
  return bits;
}();

// The spacing rule: whether the token of a byte goes on into the next one,
// given the bits of both and whether they are the same byte. A word byte
// goes on into a word byte, a joining byte into any but a blank or NUL,
// = / & | into the same byte, < > into "=".
constexpr bool continuesInto(unsigned char bits, unsigned char nextBits,
                             bool same) {
  return (bits & nextBits & kWordBit) != 0 ||
         ((bits & kJoinsBit) != 0 && (nextBits & kBlankBit) == 0) ||
         ((bits & kSameBit) != 0 && same) ||
         ((bits & kEqualsFollowsBit) != 0 && (nextBits & kEqualsBit) != 0);
}

// Which category a token has.

// The tokens that a category takes by exact, whole-string match. Their sets
// are disjoint from each other and from the word and string rules, except
// that every keyword is also an identifier.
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

// The word rule: an identifier is a letter followed by letters and digits;
// a number is digits with at most one point anywhere, but not the lone
// point. The kinds of a token's bytes are gathered 8 bytes at a time.
struct wordKinds {
  word letters = 0;  // the high bit of each lane that is a letter
  word others = 0;   // ... that is no letter, digit or point
  word points = 0;   // ... that is a point
  bool manyPoints = false;
};

// Adds the kinds of the first n bytes (n <= 8) of w.
constexpr void addKinds(wordKinds& kinds, word w, std::size_t n) {
  const word ascii = ~w & kHighBits;
  const word low7 = w & ~kHighBits;
  const word folded = low7 | 0x20 * kLanes;  // upper case to lower
  const word letter =
      lanesAtLeast(folded, 'a') & ~lanesAtLeast(folded, 'z' + 1) & ascii;
  const word digit =
      lanesAtLeast(low7, '0') & ~lanesAtLeast(low7, '9' + 1) & ascii;
  const word point = zeroLanes(w ^ ('.' * kLanes)) << 7;
  const word kept = lowLanes(n) & kHighBits;
  kinds.letters |= letter & kept;
  kinds.others |= ~(letter | digit | point) & kept;
  const word newPoints = point & kept;
  kinds.manyPoints = kinds.manyPoints | ((newPoints & (newPoints - 1)) != 0) |
                     ((kinds.points != 0) & (newPoints != 0));
  kinds.points |= newPoints;
}

// Computed without branches: the kinds of tokens come in no order that a
// branch predictor could learn.
constexpr tokenCategory wordRule(const wordKinds& kinds, bool firstIsLetter,
                                 std::size_t size) {
  constexpr tokenCategory kByWordRule[4] = {UNKNOWN, ID_NAME, NUMERICAL_LITERAL,
                                            UNKNOWN};
  const bool onlyWordBytes = kinds.others == 0;
  const bool identifier = firstIsLetter & onlyWordBytes & (kinds.points == 0);
  const bool number = onlyWordBytes & (kinds.letters == 0) & !kinds.manyPoints &
                      !((size == 1) & (kinds.points != 0));
  return kByWordRule[unsigned{identifier} | (unsigned{number} << 1)];
}

// The word rule on the `size` bytes at p (size > 0).
constexpr tokenCategory wordCategory(const char* p, std::size_t size) {
  // Both rules want a letter, a digit or a point first.
  if ((kByteBits[static_cast<unsigned char>(p[0])] & kWordBit) == 0) {
    return UNKNOWN;
  }
  wordKinds kinds;
  for (std::size_t at = 0; at < size; at += 8) {
    const std::size_t n = size - at < 8 ? size - at : 8;
    addKinds(kinds, loadBytes(p + at, n), n);
  }
  return wordRule(kinds, isAsciiLetter(static_cast<unsigned char>(p[0])), size);
}

// The exact-match literals in 128 slots, picked by the top 7 bits of the
// literal's bytes (up to 8, the rest zero) times a multiplier: the first of
// a fixed sequence that gives no two literals one slot, found while
// compiling. One load and one comparison tell whether a token is a literal.
inline constexpr std::size_t kLongestLiteral = 8;  // one word
inline constexpr unsigned kSlotBits = 7;
inline constexpr int kMultipliersTried = 256;

// Whether holds(text, category) for every exact-match literal.
template <typename Holds>
constexpr bool everyLiteral(Holds holds) {
  for (const exactLiteral& literal : kExactLiterals) {
    if (!holds(literal.text, literal.category)) return false;
  }
  return true;
}
static_assert(everyLiteral([](std::string_view text, tokenCategory) {
                return !text.empty() && text.size() <= kLongestLiteral &&
                       text.find('\0') == std::string_view::npos;
              }),
              "an exact-match literal is empty, longer than kLongestLiteral "
              "(8) bytes, the one word its slot compares, or holds a NUL "
              "(the scanner tells a literal by its bytes alone)");

constexpr std::size_t slotOf(word bytes, word multiplier) {
  return static_cast<std::size_t>((bytes * multiplier) >> (64 - kSlotBits));
}

constexpr bool spreadsTheLiterals(word multiplier) {
  std::array<bool, std::size_t{1} << kSlotBits> taken{};
  for (const exactLiteral& literal : kExactLiterals) {
    const std::size_t slot =
        slotOf(loadBytes(literal.text.data(), literal.text.size()), multiplier);
    if (taken[slot]) return false;
    taken[slot] = true;
  }
  return true;
}

// 0 when none of the first kMultipliersTried does.
constexpr word findLiteralHash() {
  word multiplier = 0x9E3779B97F4A7C15U;
  for (int k = 0; k < kMultipliersTried; ++k) {
    if (spreadsTheLiterals(multiplier)) return multiplier;
    multiplier = (multiplier * 6364136223846793005U + 1442695040888963407U) | 1;
  }
  return 0;
}
inline constexpr word kLiteralHash = findLiteralHash();
static_assert(kLiteralHash != 0,
              "no multiplier of the kMultipliersTried tried spreads the "
              "exact-match literals over the slots: raise kSlotBits");

struct literalSlot {
  word bytes = 0;
  std::size_t size = 0;  // 0: no literal here
  tokenCategory category = UNKNOWN;
};
using literalSlots = std::array<literalSlot, std::size_t{1} << kSlotBits>;

inline constexpr literalSlots kLiteralSlots = [] {
  literalSlots slots{};
  for (const exactLiteral& literal : kExactLiterals) {
    const word bytes = loadBytes(literal.text.data(), literal.text.size());
    slots[slotOf(bytes, kLiteralHash)] = {bytes, literal.text.size(),
                                          literal.category};
  }
  return slots;
}();

// The category of an exact-match literal, or `otherwise`: of a token, or of
// one given by its size and first bytes (up to 8, the rest zero, as
// loadBytes gives them).
constexpr tokenCategory literalCategory(word bytes, std::size_t size,
                                        tokenCategory otherwise = UNKNOWN) {
  const literalSlot& slot = kLiteralSlots[slotOf(bytes, kLiteralHash)];
  // No branch on the comparison (half the tokens are literals): a select.
  const bool hit = (bytes == slot.bytes) & (size == slot.size);
  return hit ? slot.category : otherwise;
}
constexpr tokenCategory literalCategory(std::string_view token) {
  const std::size_t size = token.size();
  return literalCategory(loadBytes(token.data(), size < 8 ? size : 8), size);
}

// The string-literal rule: two characters or more, the first and the last
// a double quote.
constexpr bool isQuoted(std::string_view token) {
  return token.size() >= 2 && token.front() == '"' && token.back() == '"';
}

// Each literal is found in its slot with its category, and only keywords
// pass another rule (the paths all try the literals first).
static_assert(everyLiteral([](std::string_view text, tokenCategory category) {
                return literalCategory(text) == category;
              }),
              "an exact-match literal is listed twice, or not found in its "
              "slot with its category");
static_assert(everyLiteral([](std::string_view text, tokenCategory category) {
                const tokenCategory byWords =
                    wordCategory(text.data(), text.size());
                return (byWords == ID_NAME) == (category == KEYWORD) &&
                       byWords != NUMERICAL_LITERAL && !isQuoted(text);
              }),
              "an exact-match literal other than a keyword passes the word or "
              "string rule, or a keyword is no identifier");

// The category of any token (not empty): an exact-match literal first, so
// that keywords are not identifiers; a token that begins with a quote by
// the string rule; any other by the word rule.
constexpr tokenCategory categoryOf(std::string_view token) {
  if (token[0] == '"') return isQuoted(token) ? STRING_LITERAL : UNKNOWN;
  const tokenCategory literal = literalCategory(token);
  return literal != UNKNOWN ? literal
                            : wordCategory(token.data(), token.size());
}

}  // namespace lexer_internal

#endif  // LEXER_RULES_H
