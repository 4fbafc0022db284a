// SPDX-License-Identifier: MIT
// scan_test.cpp - scanProgram: the token and category tables of a whole
// program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "test_support.h"
#include "tests/support/expected_output.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;
using Tokens = std::vector<std::string>;
using Categories = std::vector<tokenCategory>;
using TokenTable = std::vector<Tokens>;
using CategoryTable = std::vector<Categories>;

const Lines kSampleProgram = {
    "X1=if(x  <=y) X1=X1-2;",
    "if(a<=b) x==x",
    "while (X1== (X2-4) )X2 = X1 % a; //test",
};

const TokenTable kSampleTokens = {
    {"X1", "=", "if", "(", "x", "<=", "y", ")", "X1", "=", "X1", "-", "2", ";"},
    {"if", "(", "a", "<=", "b", ")", "x", "==", "x"},
    {"while", "(", "X1", "==", "(", "X2", "-", "4", ")", ")", "X2", "=", "X1",
     "%", "a", ";", "//", "test"},
};

const CategoryTable kSampleCategories = {
    {ID_NAME, ASSIGNEMT_OP, KEYWORD, LEFT_PARENTHESIS, ID_NAME, RELATIONAL_OP,
     ID_NAME, RIGHT_PARENTHESIS, ID_NAME, ASSIGNEMT_OP, ID_NAME, NUMERICAL_OP,
     NUMERICAL_LITERAL, SEMICOLON},
    {KEYWORD, LEFT_PARENTHESIS, ID_NAME, RELATIONAL_OP, ID_NAME,
     RIGHT_PARENTHESIS, ID_NAME, RELATIONAL_OP, ID_NAME},
    {KEYWORD, LEFT_PARENTHESIS, ID_NAME, RELATIONAL_OP, LEFT_PARENTHESIS,
     ID_NAME, NUMERICAL_OP, NUMERICAL_LITERAL, RIGHT_PARENTHESIS,
     RIGHT_PARENTHESIS, ID_NAME, ASSIGNEMT_OP, ID_NAME, NUMERICAL_OP, ID_NAME,
     SEMICOLON, COMMENT, ID_NAME},
};

using ScanProgram = unit::CapturedOutputTest;

TEST_F(ScanProgram, SampleProgramGivesItsTablesAndNoNotice) {
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(kSampleProgram, tokens, categories);
  EXPECT_EQ(tokens, kSampleTokens);
  EXPECT_EQ(categories, kSampleCategories);
  EXPECT_EQ(out.text(), "");
}

TEST_F(ScanProgram, OneLineProgram) {
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(Lines{"x=3;"}, tokens, categories);
  EXPECT_EQ(tokens, (TokenTable{{"x", "=", "3", ";"}}));
  EXPECT_EQ(
      categories,
      (CategoryTable{{ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL, SEMICOLON}}));
  EXPECT_EQ(out.text(), "");
}

TEST_F(ScanProgram, EmptyProgramClearsTablesFilledBefore) {
  TokenTable tokens = kSampleTokens;
  CategoryTable categories = kSampleCategories;
  scanProgram(Lines{}, tokens, categories);
  EXPECT_TRUE(tokens.empty());
  EXPECT_TRUE(categories.empty());
  EXPECT_EQ(out.text(), "");
}

TEST_F(ScanProgram, EmptyAndBlankLinesKeepTheirIndices) {
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(Lines{"a=1;", "", "b", " \t ", "c"}, tokens, categories);
  EXPECT_EQ(tokens, (TokenTable{{"a", "=", "1", ";"}, {}, {"b"}, {}, {"c"}}));
  EXPECT_EQ(
      categories,
      (CategoryTable{{ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL, SEMICOLON},
                     {},
                     {ID_NAME},
                     {},
                     {ID_NAME}}));
}

// The driver scans the sample program and then the user's program into the
// same tables; the second scan must leave only the second program's lines.
TEST_F(ScanProgram, RescanningReplacesEarlierEntries) {
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(kSampleProgram, tokens, categories);
  scanProgram(kSampleProgram, tokens, categories);
  EXPECT_EQ(tokens, kSampleTokens);
  EXPECT_EQ(categories, kSampleCategories);

  scanProgram(Lines{"x=3;"}, tokens, categories);
  EXPECT_EQ(tokens, (TokenTable{{"x", "=", "3", ";"}}));
  EXPECT_EQ(
      categories,
      (CategoryTable{{ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL, SEMICOLON}}));
}

// Tables of different sizes, and entries longer than the new ones, must
// all be replaced.
TEST_F(ScanProgram, ReplacesMismatchedTables) {
  TokenTable tokens = {{"a", "b", "c"}, {"d"}, {}, {"e"}};
  CategoryTable categories = {{COMMA}};
  scanProgram(Lines{"if", "()"}, tokens, categories);
  EXPECT_EQ(tokens, (TokenTable{{"if"}, {"(", ")"}}));
  EXPECT_EQ(categories,
            (CategoryTable{{KEYWORD}, {LEFT_PARENTHESIS, RIGHT_PARENTHESIS}}));
}

TEST_F(ScanProgram, ProgramLinesAreLeftUnchanged) {
  const Lines original = {"\tx = \"a\tb\" ;\r", "", "ab\0cd"s, "  "};
  Lines lines = original;
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(lines, tokens, categories);
  EXPECT_EQ(lines, original);
}

// A NUL inside a program line ends what the tokenizer sees of it.
TEST_F(ScanProgram, NulInsideLineEndsIt) {
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(Lines{"ab\0cd"s, "\0x"s}, tokens, categories);
  EXPECT_EQ(tokens, (TokenTable{{"ab"}, {}}));
  EXPECT_EQ(categories, (CategoryTable{{ID_NAME}, {}}));
}

// Notices come line by line in program order, and nothing else is
// written during a scan.
TEST_F(ScanProgram, NoticesInProgramOrder) {
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(Lines{"_a b", "c ~d &", "ok"}, tokens, categories);
  EXPECT_EQ(tokens, (TokenTable{{"_a", "b"}, {"c", "~d", "&"}, {"ok"}}));
  EXPECT_EQ(categories,
            (CategoryTable{
                {UNKNOWN, ID_NAME}, {ID_NAME, UNKNOWN, UNKNOWN}, {ID_NAME}}));
  EXPECT_EQ(out.text(), "\n[_a]\n\n[~d]\n\n[&]\n");
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

// Scanning and reporting together: the notices, then every block, with no
// inconsistency message.
TEST_F(ScanProgram, ScannedTablesGiveACompleteReport) {
  TokenTable tokens;
  CategoryTable categories;
  scanProgram(Lines{"x=3;", "", "\"a b\" _"}, tokens, categories);
  printLexicalInfo(tokens, categories);
  EXPECT_EQ(out.text(),
            expectedOutput::notice("_") +
                expectedOutput::report(
                    {{{"x", ID_NAME},
                      {"=", ASSIGNEMT_OP},
                      {"3", NUMERICAL_LITERAL},
                      {";", SEMICOLON}},
                     {},
                     {{"\"a b\"", STRING_LITERAL}, {"_", UNKNOWN}}}));
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

}  // namespace
