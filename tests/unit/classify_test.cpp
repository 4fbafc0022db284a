// SPDX-License-Identifier: MIT
// classify_test.cpp - classifyTokens: the category of every token and the
// notice written for each unrecognised one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "test_support.h"

namespace {

using Tokens = std::vector<std::string>;
using Categories = std::vector<tokenCategory>;

// One row of the table that drives the single-token checks: the token goes straight to
// classifyTokens without passing through a tokenizer, and the other fields say what must come
// back. The parameterized test runs once per row and compares both results of the call, the
// category vector and the captured output. The tests after it use longer vectors to check what one
// token cannot show: order, the replacing of old contents, and repeated notices.
struct ClassifyCase {
  const char* name;
  std::string token;
  tokenCategory category;
  bool notice;  // whether "\n[" token "]\n" is written
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter, so it
// has to stay in the namespace of ClassifyCase.
void PrintTo(const ClassifyCase& c, std::ostream* os) {
  *os << c.name << ": " << unit::escaped(c.token);
}

// A new row is enough to add a test, since the array's size is deduced and ValuesIn takes all of
// it. Names become part of test names, so they must be unique and made of letters and digits. A
// hexadecimal escape takes in every hexadecimal digit after it: a letter such as 'a' written
// directly after "\xE9" would change the byte instead of adding one.
const ClassifyCase kClassifyCases[] = {
    // Keywords: whole-string, case-sensitive matches.
    {"KeywordIf", "if", KEYWORD, false},
    {"KeywordFunction", "function", KEYWORD, false},
    {"KeywordDisplay", "display", KEYWORD, false},
    {"KeywordRead", "read", KEYWORD, false},
    {"KeywordReturn", "return", KEYWORD, false},
    {"KeywordElse", "else", KEYWORD, false},
    {"KeywordWhile", "while", KEYWORD, false},

    // Identifiers, including near-keywords.
    {"IdentifierIff", "iff", ID_NAME, false},
    {"IdentifierCapitalIf", "If", ID_NAME, false},
    {"IdentifierUpperWhile", "WHILE", ID_NAME, false},
    {"IdentifierDisplays", "displays", ID_NAME, false},
    {"IdentifierX", "x", ID_NAME, false},
    {"IdentifierX1", "X1", ID_NAME, false},
    {"IdentifierA2b3", "a2b3", ID_NAME, false},
    {"IdentifierSingleCapital", "Z", ID_NAME, false},

    // Not identifiers.
    {"UnderscoreFirst", "_x", UNKNOWN, true},
    {"UnderscoreInside", "x_1", UNKNOWN, true},
    {"DigitsThenLetters", "123abc", UNKNOWN, true},
    {"DigitThenLetter", "1x", UNKNOWN, true},
    {"LetterThenHighByte", "a\xE9", UNKNOWN, true},
    {"HighByteAlone", "\xE9", UNKNOWN, true},
    {"Byte80Alone", "\x80", UNKNOWN, true},
    {"LetterPointLetter", "a.b", UNKNOWN, true},

    // Numerical literals: digits with at most one point anywhere.
    {"LeadingZeros", "007", NUMERICAL_LITERAL, false},
    {"Decimal", "3.14", NUMERICAL_LITERAL, false},
    {"TrailingPoint", "1.", NUMERICAL_LITERAL, false},
    {"LeadingPoint", ".5", NUMERICAL_LITERAL, false},
    {"SingleDigit", "0", NUMERICAL_LITERAL, false},
    {"LonePoint", ".", UNKNOWN, true},
    {"TwoPoints", "..", UNKNOWN, true},
    {"TwoPointsAmongDigits", "1.2.3", UNKNOWN, true},
    {"PointsAroundDigit", ".5.", UNKNOWN, true},
    {"NegativeNumber", "-5", UNKNOWN, true},
    {"DigitThenHighByte", "1\x80", UNKNOWN, true},

    // String literals: two or more characters, quote first and last.
    {"EmptyLiteral", "\"\"", STRING_LITERAL, false},
    {"QuoteInsideLiteral", "\"a\"b\"", STRING_LITERAL, false},
    {"BlankInsideLiteral", "\"a b\"", STRING_LITERAL, false},
    {"HighByteInsideLiteral", "\"\xE9\x80\"", STRING_LITERAL, false},
    {"LoneQuote", "\"", UNKNOWN, true},
    {"UnclosedLiteral", "\"abc", UNKNOWN, true},
    {"QuoteOnlyAtEnd", "abc\"", UNKNOWN, true},

    // Assignment, relational and logical operators.
    {"Assign", "=", ASSIGNEMT_OP, false},
    {"EqualEqual", "==", RELATIONAL_OP, false},
    {"LessEqual", "<=", RELATIONAL_OP, false},
    {"GreaterEqual", ">=", RELATIONAL_OP, false},
    {"Less", "<", RELATIONAL_OP, false},
    {"Greater", ">", RELATIONAL_OP, false},
    {"NotEqual", "!=", UNKNOWN, true},
    {"EqualLess", "=<", UNKNOWN, true},
    {"EqualGreater", "=>", UNKNOWN, true},
    {"LessGreater", "<>", UNKNOWN, true},
    {"TripleEqual", "===", UNKNOWN, true},
    {"Not", "!", LOGICAL_OP, false},
    {"AndAnd", "&&", LOGICAL_OP, false},
    {"OrOr", "||", LOGICAL_OP, false},
    {"SingleAnd", "&", UNKNOWN, true},
    {"SingleOr", "|", UNKNOWN, true},
    {"TripleAnd", "&&&", UNKNOWN, true},
    {"TripleOr", "|||", UNKNOWN, true},

    // Arithmetic operators and the comment marker.
    {"Plus", "+", NUMERICAL_OP, false},
    {"Minus", "-", NUMERICAL_OP, false},
    {"Times", "*", NUMERICAL_OP, false},
    {"Slash", "/", NUMERICAL_OP, false},
    {"Percent", "%", NUMERICAL_OP, false},
    {"PlusPlus", "++", UNKNOWN, true},
    {"CommentMarker", "//", COMMENT, false},
    {"TripleSlash", "///", UNKNOWN, true},

    // Punctuation.
    {"Colon", ":", COLON, false},
    {"Semicolon", ";", SEMICOLON, false},
    {"Comma", ",", COMMA, false},
    {"LeftParenthesis", "(", LEFT_PARENTHESIS, false},
    {"RightParenthesis", ")", RIGHT_PARENTHESIS, false},
    {"LeftCurlyBrace", "{", LEFT_CURLYBRACE, false},
    {"RightCurlyBrace", "}", RIGHT_CURLYBRACE, false},
    {"DoubleColon", "::", UNKNOWN, true},
    {"DoubleSemicolon", ";;", UNKNOWN, true},
    {"BracketedDigit", "[1", UNKNOWN, true},

    // The tokenizer never makes an empty token, but the predicates still
    // decide one: only the digit-and-point rule lets it through.
    {"EmptyToken", "", NUMERICAL_LITERAL, false},

    // The notice holds the token unchanged, blanks included.
    {"UnquotedTokenWithBlank", "a b", UNKNOWN, true},
    {"UnclosedLiteralEndingInBlank", "\"b ", UNKNOWN, true},
};

// Joins the fixture that supplies the captured output, out, with the parameter interface that
// supplies GetParam, so each row runs as a test with its own fixture object.
class ClassifyTokensTable : public unit::CapturedOutputTest,
                            public ::testing::WithParamInterface<ClassifyCase> {
};

TEST_P(ClassifyTokensTable, CategoryAndNotice) {
  const ClassifyCase& c = GetParam();
  const Tokens tokenVect = {c.token};
  // The vector starts with three stale categories for one token. A call that appended, or that
  // overwrote only the first entry, would leave the wrong size and fail the comparison below.
  Categories categoryVect = {COMMENT, KEYWORD, UNKNOWN};
  classifyTokens(tokenVect, categoryVect);

  EXPECT_EQ(categoryVect, Categories{c.category});
  // The whole output is compared, so a recognised token must write nothing at all. For "!=" the
  // expected text is a line feed, "[!=]" and another line feed.
  EXPECT_EQ(out.text(), c.notice ? "\n[" + c.token + "]\n" : std::string());
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
  EXPECT_EQ(tokenVect, Tokens{c.token});
}

// The full test names read like Single/ClassifyTokensTable.CategoryAndNotice/KeywordIf, which a
// test filter can pick out.
INSTANTIATE_TEST_SUITE_P(Single, ClassifyTokensTable,
                         ::testing::ValuesIn(kClassifyCases),
                         [](const ::testing::TestParamInfo<ClassifyCase>& row) {
                           // Replaces the default suffix, the row's index, so inserting a row does
                           // not rename the tests after it.
                           return std::string(row.param.name);
                         });

using ClassifyTokens = unit::CapturedOutputTest;

// A mixed line: recognised and unrecognised tokens, a literal with a blank,
// and a word after the comment marker, which is classified like any other.
TEST_F(ClassifyTokens, MixedLineGivesCategoriesAndNoticesInOrder) {
  // Twelve tokens, of which only "!=" and "_y" are unrecognised. They are kept apart so that the
  // notices must follow token order while recognised tokens between them add nothing.
  const Tokens tokenVect = {"while", "(", "x",       "!=", "1",  ")",
                            "_y",    "=", "\"a b\"", ";",  "//", "test"};
  Categories categoryVect;
  classifyTokens(tokenVect, categoryVect);

  // The parentheses around the expected list keep the preprocessor from taking its commas as
  // separators of macro arguments.
  EXPECT_EQ(
      categoryVect,
      (Categories{KEYWORD, LEFT_PARENTHESIS, ID_NAME, UNKNOWN,
                  NUMERICAL_LITERAL, RIGHT_PARENTHESIS, UNKNOWN, ASSIGNEMT_OP,
                  STRING_LITERAL, SEMICOLON, COMMENT, ID_NAME}));
  // Copies the categories as plain integers, which relies on their implicit conversion to int. The
  // comparison after it pins the numeric values: reordering the enumerators would still pass the
  // check by name above but fail here, for example if UNKNOWN were no longer 16.
  const std::vector<int> codes(categoryVect.begin(), categoryVect.end());
  EXPECT_EQ(codes, (std::vector<int>{0, 11, 1, 16, 6, 12, 16, 2, 7, 9, 15, 1}));
  // Each notice brings its own line feed before and after, so two in a row have an empty line
  // between them.
  EXPECT_EQ(out.text(), "\n[!=]\n\n[_y]\n");
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

TEST_F(ClassifyTokens, EmptyTokenVectorClearsCategoriesAndWritesNothing) {
  // Starts filled, because an already empty vector would pass even if the call returned early
  // without clearing it.
  Categories categoryVect = {KEYWORD, UNKNOWN, ID_NAME};
  classifyTokens(Tokens{}, categoryVect);
  EXPECT_TRUE(categoryVect.empty());
  EXPECT_EQ(out.text(), "");
}

TEST_F(ClassifyTokens, ReplacesLongerCategoryVector) {
  // Twenty old entries against four tokens: the result must shrink to four, with no COMMA left
  // over at the end.
  Categories categoryVect(20, COMMA);
  classifyTokens(Tokens{"x", "=", "3", ";"}, categoryVect);
  EXPECT_EQ(categoryVect,
            (Categories{ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL, SEMICOLON}));
  EXPECT_EQ(out.text(), "");
}

// The category of a token depends on its text alone, so the same
// unrecognised token gives a notice every time it appears.
TEST_F(ClassifyTokens, RepeatedUnknownTokenGivesOneNoticeEach) {
  Categories categoryVect;
  classifyTokens(Tokens{"&", "a", "&", "\"", "&"}, categoryVect);
  EXPECT_EQ(categoryVect,
            (Categories{UNKNOWN, ID_NAME, UNKNOWN, UNKNOWN, UNKNOWN}));
  // Four notices for five tokens: three for "&", one for the lone quote, none for "a". Remembering
  // tokens already reported would drop the second and third "&".
  EXPECT_EQ(out.text(), "\n[&]\n\n[&]\n\n[\"]\n\n[&]\n");
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

}  // namespace
