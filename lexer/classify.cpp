// classify.cpp - gives every token of a line its category.
//
// The rules themselves are in rules.h: a token is one of the exact-match
// literals (keywords and operators), or else an identifier, a number or a
// string literal by its bytes, or else unrecognised. Those sets do not
// overlap except that every keyword is also an identifier, and the literals
// are looked up first, so this gives each token the category that trying
// the sixteen category tests in their fixed order gives.
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"
#include "lexer/rules.h"

void classifyTokens(const std::vector<std::string>& tokenVect,
                    std::vector<tokenCategory>& categoryVect) {
  categoryVect.clear();
  categoryVect.reserve(tokenVect.size());
  for (const std::string& token : tokenVect) {
    const tokenCategory category = lexer_internal::categoryOf(token);
    if (category == UNKNOWN) lexer_internal::writeNotice(token);
    categoryVect.push_back(category);
  }
}
