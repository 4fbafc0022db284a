// SPDX-License-Identifier: MIT
// classify.cpp - gives every token of a line its category.
//
// Sixteen predicates, one for each category but UNKNOWN, are tried on each
// token in a fixed order, and the first that holds decides. The literal
// sets of the thirteen exact-match predicates are those of the literal
// table in rules.h; the identifier, number and string-literal predicates
// read the token's bytes. The sets do not overlap except that every
// keyword is also an identifier, which is why isKeyword comes first.
//
// scanProgram does not come through here: its one-pass scanner takes each
// category from rules.h directly (categoryOf), and the tests hold the two
// to the same results.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"
#include "lexer/rules.h"

namespace {

using lexer_internal::isAsciiDigit;
using lexer_internal::isAsciiLetter;
using lexer_internal::literalCategory;

bool isKeyword(const std::string& token) {
  return literalCategory(token) == KEYWORD;
}
bool isAssignmentOp(const std::string& token) {
  return literalCategory(token) == ASSIGNEMT_OP;
}
bool isLogicalOp(const std::string& token) {
  return literalCategory(token) == LOGICAL_OP;
}
bool isNumericalOp(const std::string& token) {
  return literalCategory(token) == NUMERICAL_OP;
}
bool isRelationalOp(const std::string& token) {
  return literalCategory(token) == RELATIONAL_OP;
}
bool isColon(const std::string& token) {
  return literalCategory(token) == COLON;
}
bool isSemicolon(const std::string& token) {
  return literalCategory(token) == SEMICOLON;
}
bool isComma(const std::string& token) {
  return literalCategory(token) == COMMA;
}
bool isLeftParenthesis(const std::string& token) {
  return literalCategory(token) == LEFT_PARENTHESIS;
}
bool isRightParenthesis(const std::string& token) {
  return literalCategory(token) == RIGHT_PARENTHESIS;
}
bool isLeftCurlyBrace(const std::string& token) {
  return literalCategory(token) == LEFT_CURLYBRACE;
}
bool isRightCurlyBrace(const std::string& token) {
  return literalCategory(token) == RIGHT_CURLYBRACE;
}
bool isComment(const std::string& token) {
  return literalCategory(token) == COMMENT;
}

// A letter, then any number of letters and digits (ASCII only).
bool isIdentifier(const std::string& token) {
  if (token.empty() || !isAsciiLetter(static_cast<unsigned char>(token[0]))) {
    return false;
  }
  for (std::size_t k = 1; k < token.size(); ++k) {
    const auto c = static_cast<unsigned char>(token[k]);
    if (!isAsciiLetter(c) && !isAsciiDigit(c)) return false;
  }
  return true;
}

// Digits with at most one point anywhere, but not the lone point. (The
// empty string passes; no token is empty.)
bool isNumericalLiteral(const std::string& token) {
  if (token == ".") return false;
  bool seenPoint = false;
  for (const char c : token) {
    if (c == '.') {
      if (seenPoint) return false;
      seenPoint = true;
    } else if (!isAsciiDigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// Two characters or more, the first and the last a double quote.
bool isStringLiteral(const std::string& token) {
  return token.size() >= 2 && token.front() == '"' && token.back() == '"';
}

struct categoryRule {
  bool (*holds)(const std::string&);
  tokenCategory category;
};

// The order in which the predicates are tried.
constexpr std::array<categoryRule, 16> kRulesInOrder = {{
    {isKeyword, KEYWORD},
    {isAssignmentOp, ASSIGNEMT_OP},
    {isColon, COLON},
    {isComma, COMMA},
    {isComment, COMMENT},
    {isIdentifier, ID_NAME},
    {isLeftParenthesis, LEFT_PARENTHESIS},
    {isRightParenthesis, RIGHT_PARENTHESIS},
    {isLeftCurlyBrace, LEFT_CURLYBRACE},
    {isRightCurlyBrace, RIGHT_CURLYBRACE},
    {isLogicalOp, LOGICAL_OP},
    {isNumericalLiteral, NUMERICAL_LITERAL},
    {isNumericalOp, NUMERICAL_OP},
    {isRelationalOp, RELATIONAL_OP},
    {isSemicolon, SEMICOLON},
    {isStringLiteral, STRING_LITERAL},
}};

constexpr bool everyCategoryButUnknownOnce() {
  constexpr auto unknown = static_cast<std::size_t>(UNKNOWN);
  std::array<int, unknown + 1> seen{};
  for (const categoryRule& rule : kRulesInOrder) {
    ++seen[static_cast<std::size_t>(rule.category)];
  }
  for (std::size_t code = 0; code < unknown; ++code) {
    if (seen[code] != 1) return false;
  }
  return seen[unknown] == 0;
}
static_assert(everyCategoryButUnknownOnce(),
              "one predicate for every category but UNKNOWN");
static_assert(kRulesInOrder[0].category == KEYWORD,
              "keywords are identifiers too, so isKeyword must come first");

tokenCategory categoryByRules(const std::string& token) {
  for (const categoryRule& rule : kRulesInOrder) {
    if (rule.holds(token)) return rule.category;
  }
  return UNKNOWN;
}

}  // namespace

void classifyTokens(const std::vector<std::string>& tokenVect,
                    std::vector<tokenCategory>& categoryVect) {
  categoryVect.clear();
  categoryVect.reserve(tokenVect.size());
  for (const std::string& token : tokenVect) {
    const tokenCategory category = categoryByRules(token);
    if (category == UNKNOWN) lexer_internal::writeNotice(token);
    categoryVect.push_back(category);
  }
}
