// SPDX-License-Identifier: MIT
// tokenize_test.cpp - tokenizeLine: how one line is cut into tokens.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/scanner.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;
using Tokens = std::vector<std::string>;

struct TokenizeCase {
  const char* name;
  std::string line;  // may hold NUL bytes
  Tokens tokens;
};

void PrintTo(const TokenizeCase& c, std::ostream* os) {
  *os << c.name << ": " << unit::escaped(c.line);
}

// Every expected vector below is worked out by hand from the spacing and
// splitting rules. Names say what each row pins down.
const TokenizeCase kTokenizeCases[] = {
    // The built-in sample program.
    {"SampleLine0",
     "X1=if(x  <=y) X1=X1-2;",
     {"X1", "=", "if", "(", "x", "<=", "y", ")", "X1", "=", "X1", "-", "2",
      ";"}},
    {"SampleLine1",
     "if(a<=b) x==x",
     {"if", "(", "a", "<=", "b", ")", "x", "==", "x"}},
    {"SampleLine2",
     "while (X1== (X2-4) )X2 = X1 % a; //test",
     {"while", "(", "X1", "==", "(", "X2", "-", "4", ")", ")", "X2", "=", "X1",
      "%", "a", ";", "//", "test"}},

    // Empty and blank lines, white space of every kind.
    {"EmptyLine", "", {}},
    {"SpacesAndTabsOnly", "  \t \t ", {}},
    {"EveryWhiteSpaceKindOnly", " \t\n\v\f\r", {}},
    {"EveryWhiteSpaceKindSeparates",
     "a\tb\nc\vd\fe\rf",
     {"a", "b", "c", "d", "e", "f"}},
    {"LeadingBlanks", "  lead", {"lead"}},
    {"TrailingBlanks", "trail  ", {"trail"}},
    {"LeadingTabTrailingCarriageReturn", "\tx=1;\r", {"x", "=", "1", ";"}},
    {"BlankRunBetweenWords", "a \t  \t b", {"a", "b"}},

    // Letters, digits and points run together.
    {"DecimalNumber", "3.14", {"3.14"}},
    {"PointBetweenLetters", "a.b", {"a.b"}},
    {"LonePoint", ".", {"."}},
    {"LetterPointDigit", "x.3", {"x.3"}},
    {"TwoPoints", "1..2", {"1..2"}},
    {"NumbersAroundOperator", "1.5+.5", {"1.5", "+", ".5"}},
    {"SignIsItsOwnToken", "x=-1", {"x", "=", "-", "1"}},

    // Characters that always end a token.
    {"AlwaysEndingCharacters",
     "a,b:c;d+e-f*g%h!i(j)k{l}m",
     {"a", ",", "b", ":", "c", ";", "d", "+", "e", "-", "f", "*", "g",
      "%", "h", "!", "i", "(", "j", ")", "k", "{", "l", "}", "m"}},
    {"DoubledAlwaysEnding", "((;;))", {"(", "(", ";", ";", ")", ")"}},
    {"PlusPlus", "++", {"+", "+"}},
    {"MinusMinus", "--", {"-", "-"}},
    {"BangEqualSplits", "x!=y", {"x", "!", "=", "y"}},
    {"BangEqualAlone", "!=", {"!", "="}},

    // Pairs that stay together and runs that stay whole.
    {"EqualEqual", "x==y", {"x", "==", "y"}},
    {"GreaterEqualLessEqual", ">=<=", {">=", "<="}},
    {"AndAnd", "a&&b", {"a", "&&", "b"}},
    {"SingleAnd", "a&b", {"a", "&", "b"}},
    {"OrOr", "a||b", {"a", "||", "b"}},
    {"SingleOr", "a|b", {"a", "|", "b"}},
    {"TripleEqual", "===", {"==="}},
    {"QuadrupleEqual", "====", {"===="}},
    {"TripleAnd", "&&&", {"&&&"}},
    {"TripleOr", "|||", {"|||"}},
    {"TripleSlash", "///", {"///"}},
    {"LessGreaterSplits", "<>", {"<", ">"}},
    {"EqualLessSplits", "=<", {"=", "<"}},
    {"EqualGreaterSplits", "=>", {"=", ">"}},
    {"GreaterGreaterSplits", ">>", {">", ">"}},
    {"LessLessSplits", "<<", {"<", "<"}},
    {"SlashesApart", "/ /", {"/", "/"}},
    {"CommentMarkerThenText", "//comment", {"//", "comment"}},
    {"CommentAfterStatement", "a=1;//c", {"a", "=", "1", ";", "//", "c"}},

    // Characters of no class never end a token and join the next one.
    {"UnderscoreJoinsFollowing", "_x", {"_x"}},
    {"UnderscoreInsideWord", "a_b", {"a", "_b"}},
    {"SquareBrackets", "a[1]", {"a", "[1", "]"}},
    {"NumberSign", "#define x", {"#define", "x"}},
    {"ControlCharacterJoins",
     "a\x01"
     "b",
     {"a",
      "\x01"
      "b"}},
    {"NoClassCharBeforeOperator", "_=", {"_="}},

    // String literals.
    {"LiteralThenWord", "\"a b\"c", {"\"a b\"", "c"}},
    {"WordThenLiteral", "abc\"def\"", {"abc", "\"def\""}},
    {"AdjacentLiterals", "\"a\"\"b\"", {"\"a\"", "\"b\""}},
    {"LiteralsApart", "\"a\"  \"b\"", {"\"a\"", "\"b\""}},
    {"LiteralWordLiteral", "\"a\"b\"c\"", {"\"a\"", "b", "\"c\""}},
    {"UnterminatedLiteralAfterWord", "a\"b c", {"a", "\"b c\""}},
    {"UnterminatedLiteral", "\"unterminated", {"\"unterminated\""}},
    {"LoneQuote", "\"", {"\"\""}},
    {"QuoteAfterWordAtLineEnd", "ab\"", {"ab", "\"\""}},
    {"TabInsideLiteral", "\"a\tb\"", {"\"a b\""}},
    {"SpaceRunInsideLiteral", "\"a  b\"", {"\"a  b\""}},
    {"WhiteSpaceKindsInsideLiteral", "\"a\r\v\fb\"", {"\"a   b\""}},
    {"UnterminatedEndsInTab", "x \"a\t", {"x", "\"a \""}},
    {"OperatorsInsideLiteral",
     "x=\"a==b, c\";",
     {"x", "=", "\"a==b, c\"", ";"}},
    {"LiteralAfterNoClassChar", "_\"a \"b", {"_\"a", "\"b "}},
    {"QuoteInsideTokenDoesNotGroup", "a_\"b c\"", {"a", "_\"b", "c\""}},

    // NUL ends the line.
    {"NulInsideLine", "ab\0cd"s, {"ab"}},
    {"NulFirst", "\0abc"s, {}},
    {"NulInsideLiteral", "\"a\0b\""s, {"\"a\""}},

    // Bytes of 0x80 and above belong to no class.
    {"HighByteAfterLetter", "a\xE9", {"a", "\xE9"}},
    {"HighByteBeforeLetter",
     "\xE9"
     "a",
     {"\xE9"
      "a"}},
    {"Byte80Alone", "\x80", {"\x80"}},
    {"Byte80BetweenLetters",
     "x\x80"
     "y",
     {"x",
      "\x80"
      "y"}},
    {"HighByteBeforeOperator", "\xE9=", {"\xE9="}},
    {"HighBytesInsideLiteral", "\"\xE9\t\x80\"", {"\"\xE9 \x80\""}},
};

// tokenizeLine takes a line as a string or as a NUL-terminated character
// string; every case runs through both.
enum class lineForm { string, characterString };

void tokenizeAs(lineForm form, const std::string& line, Tokens& tokenVect) {
  if (form == lineForm::string) {
    tokenizeLine(line, tokenVect);
  } else {
    tokenizeLine(line.c_str(), tokenVect);
  }
}

const char* formName(lineForm form) {
  return form == lineForm::string ? "StringForm" : "CharacterStringForm";
}

const lineForm kForms[] = {lineForm::string, lineForm::characterString};

class TokenizeLineTable
    : public unit::CapturedOutputTest,
      public ::testing::WithParamInterface<std::tuple<TokenizeCase, lineForm>> {
};

TEST_P(TokenizeLineTable, GivesTheTokensAndWritesNothing) {
  const auto& [c, form] = GetParam();
  Tokens tokenVect = {"stale", "tokens", "\"from before\""};
  tokenizeAs(form, c.line, tokenVect);
  EXPECT_EQ(tokenVect, c.tokens) << "line " << unit::escaped(c.line);
  EXPECT_EQ(out.text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TokenizeLineTable,
    ::testing::Combine(::testing::ValuesIn(kTokenizeCases),
                       ::testing::ValuesIn(kForms)),
    [](const ::testing::TestParamInfo<std::tuple<TokenizeCase, lineForm>>&
           row) {
      return std::string(std::get<0>(row.param).name) + "_" +
             formName(std::get<1>(row.param));
    });

// The output vector is emptied even when the line yields nothing, and
// replaced (not appended to) when it yields tokens.
TEST(TokenizeLine, ReplacesWhateverTheVectorHeld) {
  Tokens tokenVect = {"a", "b", "c"};
  tokenizeLine(std::string(), tokenVect);
  EXPECT_TRUE(tokenVect.empty());

  tokenVect = {"a", "b", "c"};
  tokenizeLine("   ", tokenVect);
  EXPECT_TRUE(tokenVect.empty());

  tokenVect = {"a", "b", "c"};
  tokenizeLine("x", tokenVect);
  EXPECT_EQ(tokenVect, Tokens{"x"});
}

// Nothing carries over between calls: the same line gives the same tokens
// whatever was tokenized before it.
TEST(TokenizeLine, NoStateBetweenCalls) {
  Tokens first;
  Tokens second;
  tokenizeLine("\"open literal", first);
  tokenizeLine("a=b", second);
  EXPECT_EQ(second, (Tokens{"a", "=", "b"}));
  tokenizeLine("x", first);
  EXPECT_EQ(first, Tokens{"x"});
}

// Lines whose spaced form is far longer than any small fixed buffer.
TEST(TokenizeLine, LongLineOfManyTokens) {
  std::string line;
  Tokens expected;
  for (int k = 0; k < 700; ++k) {
    line += "ab;";
    expected.emplace_back("ab");
    expected.emplace_back(";");
  }
  Tokens tokenVect;
  tokenizeLine(line, tokenVect);
  EXPECT_EQ(tokenVect, expected);
  tokenizeLine(line.c_str(), tokenVect);
  EXPECT_EQ(tokenVect, expected);
}

TEST(TokenizeLine, LongSingleTokenAndLongLiteral) {
  const std::string word(5000, 'x');
  Tokens tokenVect;
  tokenizeLine(word + "=1", tokenVect);
  EXPECT_EQ(tokenVect, (Tokens{word, "=", "1"}));

  const std::string body(3000, ' ');
  tokenizeLine("\"" + body, tokenVect);  // unterminated, all blanks
  EXPECT_EQ(tokenVect, Tokens{"\"" + body + "\""});
}

// The line may be one of the output vector's own strings, or point into
// one: tokenizeLine must read the whole line before it empties the vector.
// The strings are long enough to live on the heap, so a use after free
// shows under AddressSanitizer. Each case gives the vector, the string the
// line is taken from and the offset in it where the line starts.
struct aliasCase {
  const char* name;
  Tokens vect;
  std::size_t element;
  std::size_t offset;
  Tokens tokens;
};

void PrintTo(const aliasCase& c, std::ostream* os) { *os << c.name; }

// A line of exactly `bytes` bytes made of the unit «x1 "s t"» repeated,
// any bytes short of a whole unit being one word of that many letters at
// the end, and its tokens.
std::pair<std::string, Tokens> repeatedLine(std::size_t bytes) {
  const std::string unit = "x1 \"s t\"";
  std::string line;
  Tokens tokens;
  while (line.size() + unit.size() <= bytes) {
    line += unit;
    tokens.emplace_back("x1");
    tokens.emplace_back("\"s t\"");
  }
  if (line.size() < bytes) {
    tokens.emplace_back(bytes - line.size(), 'w');
    line += tokens.back();
  }
  return {line, tokens};
}

// The line of `bytes` bytes stands after as many strings as it has tokens,
// so that the vector drops it as it shrinks.
aliasCase lineAfterItsTokenCount(const char* name, std::size_t bytes) {
  auto [line, tokens] = repeatedLine(bytes);
  Tokens vect(tokens.size(), "a string too long for the small-string room");
  vect.push_back(line);
  return {name, vect, vect.size() - 1, 0, tokens};
}

// Lines from kBufferBytes on take another path than shorter ones; it too
// must have read the line before it empties the vector. Lines on each side
// of that size.
constexpr std::size_t kBuffer = lexer_internal::kBufferBytes;

const aliasCase kAliasCases[] = {
    {"SecondElement",
     {"first token of some length",
      "while (counter<=limit) counter=counter+1;"},
     1,
     0,
     {"while", "(", "counter", "<=", "limit", ")", "counter", "=", "counter",
      "+", "1", ";"}},
    {"MiddleOfOnlyElement",
     {"while (counter<=limit) counter=counter+1;"},
     0,
     6,
     {"(", "counter", "<=", "limit", ")", "counter", "=", "counter", "+", "1",
      ";"}},
    {"FirstElementOfTwo",
     {"if(a<=b) x==x", "unused"},
     0,
     0,
     {"if", "(", "a", "<=", "b", ")", "x", "==", "x"}},
    {"LongLineBetweenShortOnes",
     {"short", repeatedLine(4800).first, "tail"},
     1,
     0,
     repeatedLine(4800).second},
    lineAfterItsTokenCount("EightBytesBelowTheBufferSize", kBuffer - 8),
    lineAfterItsTokenCount("OneByteBelowTheBufferSize", kBuffer - 1),
    lineAfterItsTokenCount("TheBufferSize", kBuffer),
    lineAfterItsTokenCount("OneByteAboveTheBufferSize", kBuffer + 1),
};

class TokenizeOwnString
    : public ::testing::TestWithParam<std::tuple<aliasCase, lineForm>> {};

TEST_P(TokenizeOwnString, ReadsTheLineBeforeTouchingTheVector) {
  const auto& [c, form] = GetParam();
  Tokens tokenVect = c.vect;
  const char* const line = tokenVect[c.element].c_str() + c.offset;
  if (form == lineForm::characterString) {
    tokenizeLine(line, tokenVect);
  } else if (c.offset == 0) {
    tokenizeLine(tokenVect[c.element], tokenVect);
  } else {
    tokenizeLine(std::string(line), tokenVect);
  }
  EXPECT_EQ(tokenVect, c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Aliasing, TokenizeOwnString,
    ::testing::Combine(::testing::ValuesIn(kAliasCases),
                       ::testing::ValuesIn(kForms)),
    [](const ::testing::TestParamInfo<std::tuple<aliasCase, lineForm>>& row) {
      return std::string(std::get<0>(row.param).name) + "_" +
             formName(std::get<1>(row.param));
    });

}  // namespace
