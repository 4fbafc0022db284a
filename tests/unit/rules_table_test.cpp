// SPDX-License-Identifier: MIT
// rules_table_test.cpp - every literal of the language and its near misses,
// through classifyTokens, through scanProgram (spans too), through the flat
// table and through the reference lexer, which must agree with each other
// and with the category written out here. The literal tables of the
// library and of the reference lexer must both be the one written out here,
// so that a keyword or operator added to only one of them fails. Short tokens are tried exhaustively, so
// that a literal added to the code of either side alone fails as well.
#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/rules.h"
#include "test_support.h"
#include "tests/support/flat_check.h"
#include "tests/support/reference_lexer.h"

namespace {

struct literalCase {
  std::string text;
  tokenCategory category;
};

// The exact-match literals of the language, written out.
const std::vector<literalCase> kLiterals = {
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

std::string labelOf(tokenCategory category) {
  return std::string(expectedOutput::labelOf(category));
}

// The category written out here for a token: a literal's own, or none.
const literalCase* writtenLiteral(const std::string& token) {
  for (const literalCase& literal : kLiterals) {
    if (literal.text == token) return &literal;
  }
  return nullptr;
}

TEST(RulesTable, LibraryLiteralsAreTheWrittenOnes) {
  std::vector<literalCase> library;
  for (const auto& literal : lexer_internal::kExactLiterals) {
    library.push_back({std::string(literal.text), literal.category});
  }
  for (const literalCase& literal : library) {
    const literalCase* written = writtenLiteral(literal.text);
    ASSERT_NE(written, nullptr)
        << "the library has the literal " << unit::escaped(literal.text) << " ("
        << labelOf(literal.category) << "), which is not written out";
    EXPECT_EQ(labelOf(written->category), labelOf(literal.category))
        << "library literal " << unit::escaped(literal.text);
  }
  EXPECT_EQ(library.size(), kLiterals.size())
      << "a written literal is missing from the library";
}

TEST(RulesTable, ReferenceLiteralsAreTheWrittenOnes) {
  for (const reference::exactLiteral& literal : reference::exactLiterals()) {
    const literalCase* written = writtenLiteral(literal.text);
    ASSERT_NE(written, nullptr)
        << "the reference has the literal " << unit::escaped(literal.text)
        << " (" << labelOf(literal.category) << "), which is not written out";
    EXPECT_EQ(labelOf(written->category), labelOf(literal.category))
        << "reference literal " << unit::escaped(literal.text);
  }
  EXPECT_EQ(reference::exactLiterals().size(), kLiterals.size())
      << "a written literal is missing from the reference";
}

// The token as classifyTokens, scanProgram (on the token as a line of its
// own) and the reference see it; `want` is the written category, if any.
void expectAgreement(const std::string& token, const std::string& what,
                     const tokenCategory* want) {
  unit::StreamCapture out(std::cout);
  std::vector<tokenCategory> classified;
  classifyTokens({token}, classified);
  std::vector<std::vector<std::string>> tokens;
  std::vector<std::vector<tokenCategory>> categories;
  scanProgram({token}, tokens, categories);
  const std::vector<std::string> referenceTokens =
      reference::tokens(token.c_str());
  std::vector<tokenCategory> referenceCategories;
  for (const std::string& t : referenceTokens) {
    referenceCategories.push_back(reference::categoryOf(t));
  }

  ASSERT_EQ(classified.size(), 1u);
  EXPECT_EQ(labelOf(classified[0]), labelOf(reference::categoryOf(token)))
      << what << " " << unit::escaped(token)
      << ": classifyTokens against the reference";
  if (want != nullptr) {
    EXPECT_EQ(labelOf(classified[0]), labelOf(*want))
        << what << " " << unit::escaped(token)
        << ": classifyTokens against the written category";
  }
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_TRUE(tokens[0] == referenceTokens &&
              categories[0] == referenceCategories)
      << what << " " << unit::escaped(token) << " as a line:"
      << unit::sideBySide({"scanProgram", tokens[0], categories[0]},
                          {"reference", referenceTokens, referenceCategories});
  std::vector<std::vector<std::string>> spannedTokens;
  std::vector<std::vector<tokenCategory>> spannedCategories;
  std::vector<std::vector<tokenSpan>> spans;
  scanProgram({token}, spannedTokens, spannedCategories, spans);
  const std::vector<tokenSpan> referenceSpans = reference::spans(token.c_str());
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_TRUE(spannedTokens == tokens && spannedCategories == categories &&
              unit::spansText(spans[0]) == unit::spansText(referenceSpans))
      << what << " " << unit::escaped(token) << " as a line, with spans:"
      << unit::sideBySide(
             {"scanProgram", spannedTokens[0], spannedCategories[0], &spans[0]},
             {"reference", referenceTokens, referenceCategories,
              &referenceSpans});
  flatTokenTable flat;
  EXPECT_EQ(flatCheck::scanAndCheck(token, LINE_FEED_ENDS, flat), "")
      << what << " " << unit::escaped(token) << " as a text";
  EXPECT_EQ(unrecognisedReason(token).empty(),
            reference::categoryOf(token) != UNKNOWN)
      << what << " " << unit::escaped(token) << ": "
      << unrecognisedReason(token);
  if (want != nullptr) {
    EXPECT_TRUE(tokens[0] == std::vector<std::string>{token} &&
                categories[0] == std::vector<tokenCategory>{*want})
        << what << " " << unit::escaped(token) << " as a line:"
        << unit::sideBySide({"scanProgram", tokens[0], categories[0]},
                            {"written", std::vector<std::string>{token},
                             std::vector<tokenCategory>{*want}});
  }
}

// Every literal, and for each one byte more, one byte less and one byte
// changed, at the end and at the start.
TEST(RulesTable, LiteralsAndNearMisses) {
  for (const literalCase& literal : kLiterals) {
    expectAgreement(literal.text, "literal", &literal.category);
    const std::string& t = literal.text;
    std::vector<std::string> misses = {
        t + "x",    t + "1", t + t.back(), "x" + t, t.substr(0, t.size() - 1),
        t.substr(1)};
    std::string changed = t;
    changed.back() = changed.back() == 'e' ? 'f' : 'e';
    misses.push_back(changed);
    changed = t;
    changed.front() = static_cast<char>(changed.front() ^ 0x20);  // case
    misses.push_back(changed);
    for (const std::string& miss : misses) {
      if (miss.empty()) continue;
      const literalCase* written = writtenLiteral(miss);
      expectAgreement(miss, "near miss of " + t,
                      written != nullptr ? &written->category : nullptr);
    }
  }
}

// Every token of one or two bytes, and every word of three letters,
// through classifyTokens against the reference: a literal of that size in
// only one of them shows here.
TEST(RulesTable, EveryShortTokenAgrees) {
  std::vector<std::string> tokens;
  for (int a = 0; a < 256; ++a) {
    tokens.emplace_back(1, static_cast<char>(a));
    for (int b = 0; b < 256; ++b) {
      tokens.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
  }
  const std::string letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const char a : letters) {
    for (const char b : letters) {
      for (const char c : letters) tokens.push_back({a, b, c});
    }
  }
  unit::StreamCapture out(std::cout);
  std::vector<tokenCategory> categories;
  classifyTokens(tokens, categories);
  ASSERT_EQ(categories.size(), tokens.size());
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    ASSERT_EQ(labelOf(categories[k]), labelOf(reference::categoryOf(tokens[k])))
        << "token " << unit::escaped(tokens[k]);
  }
}

// Every word of up to 9 bytes made of "a", "1" and ".", each a line of its
// own: every case of the word rule for the tokens the scanner finds (the
// first byte, the numbers of letters and of points, the length), up to and
// past the 8 bytes it classifies in one word, through scanProgram and
// classifyTokens against the reference.
TEST(RulesTable, EveryWordOfLetterDigitAndPointAgrees) {
  std::vector<std::string> words;
  std::vector<std::string> shorter = {""};
  for (int length = 1; length <= 9; ++length) {
    std::vector<std::string> longer;
    for (const std::string& word : shorter) {
      for (const char c : {'a', '1', '.'}) longer.push_back(word + c);
    }
    words.insert(words.end(), longer.begin(), longer.end());
    shorter = std::move(longer);
  }
  unit::StreamCapture out(std::cout);
  std::vector<std::vector<std::string>> tokens;
  std::vector<std::vector<tokenCategory>> categories;
  scanProgram(words, tokens, categories);
  std::vector<std::vector<std::string>> spannedTokens;
  std::vector<std::vector<tokenCategory>> spannedCategories;
  std::vector<std::vector<tokenSpan>> spans;
  scanProgram(words, spannedTokens, spannedCategories, spans);
  EXPECT_TRUE(spannedTokens == tokens && spannedCategories == categories);
  ASSERT_EQ(spans.size(), words.size());
  std::vector<tokenCategory> classified;
  classifyTokens(words, classified);
  ASSERT_EQ(tokens.size(), words.size());
  ASSERT_EQ(classified.size(), words.size());
  for (std::size_t k = 0; k < words.size(); ++k) {
    const tokenCategory want = reference::categoryOf(words[k]);
    ASSERT_TRUE(tokens[k] == std::vector<std::string>{words[k]} &&
                categories[k] == std::vector<tokenCategory>{want})
        << unit::escaped(words[k]) << " as a line:"
        << unit::sideBySide({"scanProgram", tokens[k], categories[k]},
                            {"reference", {words[k]}, {want}});
    ASSERT_EQ(labelOf(classified[k]), labelOf(want))
        << "classifyTokens of " << unit::escaped(words[k]);
    ASSERT_EQ(unit::spansText(spans[k]), "0:" + std::to_string(words[k].size()))
        << "span of " << unit::escaped(words[k]);
  }
  std::string text;
  for (const std::string& word : words) text += word + "\n";
  flatTokenTable flat;
  EXPECT_EQ(flatCheck::scanAndCheck(text, LINE_FEED_ENDS, flat), "");
}

}  // namespace
