// classify.cpp - gives every token of a line its category.
//
// Sixteen predicates, one for each category but UNKNOWN, are tried on each
// token in a fixed order, and the first that holds decides. The accepted
// sets are disjoint except that every keyword is also an identifier, so the
// order matters only in that isKeyword comes before isIdentifier.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"

namespace {

constexpr std::array<std::string_view, 7> kKeywords = {
    "display", "read", "return", "if", "else", "while", "function"};
constexpr std::array<std::string_view, 3> kLogicalOps = {"&&", "||", "!"};
constexpr std::array<std::string_view, 5> kNumericalOps = {"+", "-", "*", "/",
                                                           "%"};
constexpr std::array<std::string_view, 5> kRelationalOps = {">", "==", "<",
                                                            ">=", "<="};

// Whole-string, byte-for-byte membership in a fixed set of literals.
template <std::size_t N>
bool isOneOf(const std::string& token,
             const std::array<std::string_view, N>& literals) {
  for (const std::string_view literal : literals) {
    if (token == literal) return true;
  }
  return false;
}

bool isExactly(const std::string& token, char literal) {
  return token.size() == 1 && token[0] == literal;
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isKeyword(const std::string& token) { return isOneOf(token, kKeywords); }
bool isAssignmentOp(const std::string& token) { return isExactly(token, '='); }
bool isLogicalOp(const std::string& token) {
  return isOneOf(token, kLogicalOps);
}
bool isNumericalOp(const std::string& token) {
  return isOneOf(token, kNumericalOps);
}
bool isRelationalOp(const std::string& token) {
  return isOneOf(token, kRelationalOps);
}
bool isColon(const std::string& token) { return isExactly(token, ':'); }
bool isSemicolon(const std::string& token) { return isExactly(token, ';'); }
bool isComma(const std::string& token) { return isExactly(token, ','); }
bool isLeftParenthesis(const std::string& token) {
  return isExactly(token, '(');
}
bool isRightParenthesis(const std::string& token) {
  return isExactly(token, ')');
}
bool isLeftCurlyBrace(const std::string& token) {
  return isExactly(token, '{');
}
bool isRightCurlyBrace(const std::string& token) {
  return isExactly(token, '}');
}
bool isComment(const std::string& token) { return token == "//"; }

// A letter followed by any number of ASCII letters and digits.
bool isIdentifier(const std::string& token) {
  if (token.empty() || !isAsciiLetter(token[0])) return false;
  for (std::size_t i = 1; i < token.size(); ++i) {
    if (!isAsciiLetter(token[i]) && !isAsciiDigit(token[i])) return false;
  }
  return true;
}

// Digits with at most one point anywhere in them, but not the lone point.
bool isNumericalLiteral(const std::string& token) {
  if (token == ".") return false;
  bool seenPoint = false;
  for (const char c : token) {
    if (c == '.') {
      if (seenPoint) return false;
      seenPoint = true;
    } else if (!isAsciiDigit(c)) {
      return false;
    }
  }
  return true;
}

// Two or more characters, the first and the last a double quote.
bool isStringLiteral(const std::string& token) {
  return token.size() >= 2 && token.front() == '"' && token.back() == '"';
}

constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The empty string passes isNumericalLiteral; its first byte reads as NUL.
constexpr std::string_view kNumberStarts("0123456789.\0", 12);

// A predicate, the category it gives, and every byte a token it accepts can
// begin with.
struct classificationRule {
  bool (*holds)(const std::string&);
  tokenCategory category;
  std::string_view firstBytes;
};

// The order in which the predicates are tried.
constexpr std::array<classificationRule, 16> kRules = {{
    {isKeyword, KEYWORD, "dreiwf"},
    {isAssignmentOp, ASSIGNEMT_OP, "="},
    {isColon, COLON, ":"},
    {isComma, COMMA, ","},
    {isComment, COMMENT, "/"},
    {isIdentifier, ID_NAME, kLetters},
    {isLeftParenthesis, LEFT_PARENTHESIS, "("},
    {isRightParenthesis, RIGHT_PARENTHESIS, ")"},
    {isLeftCurlyBrace, LEFT_CURLYBRACE, "{"},
    {isRightCurlyBrace, RIGHT_CURLYBRACE, "}"},
    {isLogicalOp, LOGICAL_OP, "&|!"},
    {isNumericalLiteral, NUMERICAL_LITERAL, kNumberStarts},
    {isNumericalOp, NUMERICAL_OP, "+-*/%"},
    {isRelationalOp, RELATIONAL_OP, "><="},
    {isSemicolon, SEMICOLON, ";"},
    {isStringLiteral, STRING_LITERAL, "\""},
}};
static_assert(kRules.size() == UNKNOWN,
              "one rule for every category but UNKNOWN");

template <std::size_t N>
constexpr bool allBeginWithin(const std::array<std::string_view, N>& literals,
                              std::string_view firstBytes) {
  for (const std::string_view literal : literals) {
    if (firstBytes.find(literal.front()) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}
static_assert(allBeginWithin(kKeywords, kRules[0].firstBytes) &&
                  allBeginWithin(kLogicalOps, kRules[10].firstBytes) &&
                  allBeginWithin(kNumericalOps, kRules[12].firstBytes) &&
                  allBeginWithin(kRelationalOps, kRules[13].firstBytes),
              "every literal of a set begins with one of its rule's bytes");

// For each first byte, the set of rules (bit i for rule i) that can hold for
// a token beginning with it. A rule outside the set cannot hold, so trying
// only the set, in table order, gives the same category as trying them all.
constexpr std::array<std::uint16_t, 256> makeCandidates() {
  std::array<std::uint16_t, 256> candidates{};
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    for (const char c : kRules[i].firstBytes) {
      candidates[static_cast<unsigned char>(c)] |=
          static_cast<std::uint16_t>(1U << i);
    }
  }
  return candidates;
}
constexpr std::array<std::uint16_t, 256> kCandidates = makeCandidates();

// Tries the candidate rules in table order. The table is unrolled at compile
// time, so every predicate is called directly and can be inlined.
template <std::size_t... I>
tokenCategory categoryOf(const std::string& token, std::index_sequence<I...>) {
  // token[0] of an empty token is its terminating NUL.
  const unsigned candidates = kCandidates[static_cast<unsigned char>(token[0])];
  tokenCategory category = UNKNOWN;
  static_cast<void>(((((candidates >> I) & 1U) != 0 && kRules[I].holds(token)
                          ? (category = kRules[I].category, true)
                          : false) ||
                     ...));
  return category;
}

tokenCategory categoryOf(const std::string& token) {
  return categoryOf(token, std::make_index_sequence<kRules.size()>{});
}

// The notice for an unrecognised token: a line end, then the token in
// square brackets and a line end. Each line end is flushed.
void writeNotice(const std::string& token) {
  lexer_internal::writeLine("\n", 1);
  std::string notice;
  notice.reserve(token.size() + 3);
  notice += '[';
  notice += token;
  notice += "]\n";
  lexer_internal::writeLine(notice.data(), notice.size());
}

}  // namespace

void classifyTokens(const std::vector<std::string>& tokenVect,
                    std::vector<tokenCategory>& categoryVect) {
  categoryVect.clear();
  categoryVect.reserve(tokenVect.size());
  for (const std::string& token : tokenVect) {
    const tokenCategory category = categoryOf(token);
    if (category == UNKNOWN) writeNotice(token);
    categoryVect.push_back(category);
  }
}
