// SPDX-License-Identifier: MIT
// classify.cpp - gives every token of a line its category.
//
// Sixteen predicates, one per category but UNKNOWN, are tried on each token
// in a fixed order; the first that holds decides. Each is one call of a rule
// body of rules.h, the bodies the scanner uses: the thirteen exact-match
// ones of the literal table, the others of the word and string rules.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"
#include "lexer/rules.h"

namespace {

using lexer_internal::isQuoted;

// The word rule; the empty token passes as a number.
tokenCategory wordOf(const std::string& token) {
  if (token.empty()) return NUMERICAL_LITERAL;
  return lexer_internal::wordCategory(token.data(), token.size());
}

// The exact-match predicates: whether the token is a literal of `category`.
template <tokenCategory category>
bool isLiteralOf(const std::string& token) {
  return lexer_internal::literalCategory(token) == category;
}
constexpr auto& isKeyword = isLiteralOf<KEYWORD>;
constexpr auto& isAssignmentOp = isLiteralOf<ASSIGNEMT_OP>;
constexpr auto& isLogicalOp = isLiteralOf<LOGICAL_OP>;
constexpr auto& isNumericalOp = isLiteralOf<NUMERICAL_OP>;
constexpr auto& isRelationalOp = isLiteralOf<RELATIONAL_OP>;
constexpr auto& isColon = isLiteralOf<COLON>;
constexpr auto& isSemicolon = isLiteralOf<SEMICOLON>;
constexpr auto& isComma = isLiteralOf<COMMA>;
constexpr auto& isLeftParenthesis = isLiteralOf<LEFT_PARENTHESIS>;
constexpr auto& isRightParenthesis = isLiteralOf<RIGHT_PARENTHESIS>;
constexpr auto& isLeftCurlyBrace = isLiteralOf<LEFT_CURLYBRACE>;
constexpr auto& isRightCurlyBrace = isLiteralOf<RIGHT_CURLYBRACE>;
constexpr auto& isComment = isLiteralOf<COMMENT>;
bool isIdentifier(const std::string& token) { return wordOf(token) == ID_NAME; }
bool isNumericalLiteral(const std::string& token) {
  return wordOf(token) == NUMERICAL_LITERAL;
}
bool isStringLiteral(const std::string& token) { return isQuoted(token); }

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

// As many rules as categories but UNKNOWN, and each of those among them.
constexpr bool everyCategoryButUnknownOnce() {
  std::uint32_t seen = 0;
  for (const categoryRule& rule : kRulesInOrder) seen |= 1U << rule.category;
  return kRulesInOrder.size() == UNKNOWN && seen == (1U << UNKNOWN) - 1;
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
