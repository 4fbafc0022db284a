// SPDX-License-Identifier: MIT
// classify.cpp - gives every token of a line its category.
//
// Sixteen predicates, one per category but UNKNOWN, are tried on each token
// in a fixed order; the first that holds decides. Each asks one rule of
// rules.h: the thirteen exact-match ones look the token up in the literal
// slots, the others ask the word and the string rule. This is one of the
// three paths to a category that rules.h describes; the scanner takes the
// other two, from the same tables.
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
bool is(const std::string& token) {
  return lexer_internal::literalCategory(token) == category;
}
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
    {is<KEYWORD>, KEYWORD},
    {is<ASSIGNEMT_OP>, ASSIGNEMT_OP},
    {is<COLON>, COLON},
    {is<COMMA>, COMMA},
    {is<COMMENT>, COMMENT},
    {isIdentifier, ID_NAME},
    {is<LEFT_PARENTHESIS>, LEFT_PARENTHESIS},
    {is<RIGHT_PARENTHESIS>, RIGHT_PARENTHESIS},
    {is<LEFT_CURLYBRACE>, LEFT_CURLYBRACE},
    {is<RIGHT_CURLYBRACE>, RIGHT_CURLYBRACE},
    {is<LOGICAL_OP>, LOGICAL_OP},
    {isNumericalLiteral, NUMERICAL_LITERAL},
    {is<NUMERICAL_OP>, NUMERICAL_OP},
    {is<RELATIONAL_OP>, RELATIONAL_OP},
    {is<SEMICOLON>, SEMICOLON},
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
  try {
    for (const std::string& token : tokenVect) {
      const tokenCategory category = categoryByRules(token);
      if (category == UNKNOWN) lexer_internal::writeNotice(token);
      categoryVect.push_back(category);
    }
  } catch (...) {
    // A notice's write that throws leaves the table empty, not half filled.
    categoryVect.clear();
    throw;
  }
}
