// SPDX-License-Identifier: MIT
// report_test.cpp - printLexicalInfo: the per-line report and its two
// consistency checks.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "test_support.h"
#include "tests/support/expected_output.h"

namespace {

using Tokens = std::vector<std::string>;
using Categories = std::vector<tokenCategory>;
using TokenTable = std::vector<Tokens>;
using CategoryTable = std::vector<Categories>;

// The first two lines of the block of line i: the empty line and the
// heading line.
std::string blockStart(std::size_t i) {
  // The leading newline belongs to the block itself, so blocks can be joined one after another
  // with nothing between them, and token lines can be appended straight after the heading.
  std::string text = "\n";
  text += expectedOutput::heading(i);
  return text;
}

using PrintLexicalInfo = unit::CapturedOutputTest;

// Pins the whole layout with every byte written out, using neither blockStart nor the expected
// labels, so an error shared by those helpers and the library would still fail here.
TEST_F(PrintLexicalInfo, OneLineReportIs181BytesExactly) {
  printLexicalInfo(
      TokenTable{{"x", "=", "3", ";"}},
      CategoryTable{{ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL, SEMICOLON}});
  const std::string expected =
      "\n"
      "***************************** Lexical Info of Line 0"
      "***************************** \n"
      "Token[0]:x\t\tID_NAME\n"
      "Token[1]:=\t\tASSIGNEMT_OP\n"
      "Token[2]:3\t\tNUMERICAL_LITERAL\n"
      "Token[3]:;\t\tSEMICOLON\n";
  EXPECT_EQ(out.text(), expected);
  // The sum is 1 for the empty line, 83 for the heading line (29 stars, 23 characters of text, 29
  // stars, a blank and the newline), then 20, 25, 30 and 22 for the token lines: 181.
  EXPECT_EQ(out.text().size(), 181u);
  // Equal text says nothing about when it was flushed, so that is checked separately.
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

// Zero lines on both sides count as agreement, so neither the table-count message nor a heading
// may appear.
TEST_F(PrintLexicalInfo, EmptyTablesPrintNothing) {
  printLexicalInfo(TokenTable{}, CategoryTable{});
  EXPECT_EQ(out.text(), "");
}

// The two consistency checks. Each failed check writes its message as one
// line and ends the report: the table-count check comes before anything is
// printed, the line-count check of line i after the blocks of lines 0 to
// i-1.
const std::string kTableCountMessage =
    "# of token vectors inconsistent with # of category vectors.\n";

// The index comes as text, so each expected message holds the digits exactly as the case wrote
// them.
std::string lineCountMessage(const char* index) {
  std::string text = "Line ";
  text += index;
  text += ": # of tokens inconsistent with # of category labels.\n";
  return text;
}

// One row of the table below. The name also becomes part of the test's name, so it must be unique
// and made of letters and digits.
struct MismatchCase {
  const char* name;
  TokenTable tokens;
  CategoryTable categories;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of the bytes of the struct.
void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }

// Eleven lines without tokens, but line 10 has one token.
TokenTable tokenOnLineTen() {
  TokenTable tokens(11);
  tokens[10] = {"x"};
  return tokens;
}

std::string blocksOfEmptyLines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += blockStart(i);
  return text;
}

const MismatchCase kMismatchCases[] = {
    {"TableCountMismatchIsTheWholeOutput", TokenTable{{"x"}, {"y"}},
     CategoryTable{{ID_NAME}}, kTableCountMessage},
    {"TableCountMismatchWithEmptyTokenTable", TokenTable{}, CategoryTable{{}},
     kTableCountMessage},
    // Checked before any block, even when the first lines would agree.
    {"TableCountCheckedBeforeAnyBlock", TokenTable{{"a"}, {"b"}, {"c"}},
     CategoryTable{{ID_NAME}, {ID_NAME}}, kTableCountMessage},
    {"LineCountMismatchStopsAfterEarlierBlocks",
     TokenTable{{"a"}, {"b", "c"}, {"d"}},
     CategoryTable{{ID_NAME}, {ID_NAME}, {ID_NAME}},
     blockStart(0) + "Token[0]:a\t\tID_NAME\n" + lineCountMessage("1")},
    {"LineCountMismatchOnFirstLineWithMoreCategories", TokenTable{{"a"}, {"b"}},
     CategoryTable{{ID_NAME, ID_NAME}, {ID_NAME}}, lineCountMessage("0")},
    {"LineCountMismatchOnLineTen", tokenOnLineTen(), CategoryTable(11),
     blocksOfEmptyLines(10) + lineCountMessage("10")},
};

class ReportMismatch : public unit::CapturedOutputTest,
                       public ::testing::WithParamInterface<MismatchCase> {};

// The comparison is of the full text, so anything printed after the message, or a heading for the
// mismatched line, fails the case.
TEST_P(ReportMismatch, MessageEndsTheReport) {
  const MismatchCase& c = GetParam();
  printLexicalInfo(c.tokens, c.categories);
  EXPECT_EQ(out.text(), c.expected) << c.name;
  EXPECT_TRUE(unit::everyLineEndFlushed(out)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Checks, ReportMismatch,
                         ::testing::ValuesIn(kMismatchCases),
                         [](const ::testing::TestParamInfo<MismatchCase>& row) {
                           return std::string(row.param.name);
                         });

// One line with no tokens differs from empty tables: the block is still printed, with nothing
// below its heading.
TEST_F(PrintLexicalInfo, LineWithoutTokensGivesTwoLines) {
  printLexicalInfo(TokenTable{{}}, CategoryTable{{}});
  EXPECT_EQ(out.text(),
            "\n"
            "***************************** Lexical Info of Line 0"
            "***************************** \n");
}

TEST_F(PrintLexicalInfo, ElevenEmptyLinesEndWithLineTen) {
  printLexicalInfo(TokenTable(11), CategoryTable(11));
  EXPECT_EQ(out.text(),
            blocksOfEmptyLines(10) +
                "\n"
                "***************************** Lexical Info of Line 10"
                "***************************** \n");
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

// Twelve tokens take the index to two digits, which must neither be padded nor change the tabs.
TEST_F(PrintLexicalInfo, TokenIndicesPastNine) {
  printLexicalInfo(
      TokenTable{{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
      CategoryTable(1, Categories(12, ID_NAME)));
  EXPECT_EQ(out.text(), blockStart(0) +
                            "Token[0]:a\t\tID_NAME\n"
                            "Token[1]:b\t\tID_NAME\n"
                            "Token[2]:c\t\tID_NAME\n"
                            "Token[3]:d\t\tID_NAME\n"
                            "Token[4]:e\t\tID_NAME\n"
                            "Token[5]:f\t\tID_NAME\n"
                            "Token[6]:g\t\tID_NAME\n"
                            "Token[7]:h\t\tID_NAME\n"
                            "Token[8]:i\t\tID_NAME\n"
                            "Token[9]:j\t\tID_NAME\n"
                            "Token[10]:k\t\tID_NAME\n"
                            "Token[11]:l\t\tID_NAME\n");
}

TEST_F(PrintLexicalInfo, LiteralWithBlankPrintedAsStored) {
  printLexicalInfo(TokenTable{{"\"a b\""}}, CategoryTable{{STRING_LITERAL}});
  EXPECT_EQ(out.text(), blockStart(0) + "Token[0]:\"a b\"\t\tSTRING_LITERAL\n");
}

// The tokens are an unclosed literal ending in a blank, two bytes that are not complete UTF-8, and
// a literal with a tab inside; none may be trimmed, escaped or replaced.
TEST_F(PrintLexicalInfo, TokenBytesPrintedUnchanged) {
  printLexicalInfo(TokenTable{{"\"b ", "\xE9\x80", "\"a\tb\""}},
                   CategoryTable{{UNKNOWN, UNKNOWN, STRING_LITERAL}});
  EXPECT_EQ(out.text(), blockStart(0) +
                            "Token[0]:\"b \t\tUNKNOWN\n"
                            "Token[1]:\xE9\x80\t\tUNKNOWN\n"
                            "Token[2]:\"a\tb\"\t\tSTRING_LITERAL\n");
}

// The label of every code, including values outside the enumeration. The
// labels of the codes 0 to 16 are the ones spelled out in
// expected_output.h, which every other test and fuzz target relies on too;
// this is where they are checked against the library.
struct LabelCase {
  std::string name;
  // Kept as an int so that a case can hold values that no enumerator has.
  int code;
  std::string label;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name << ": code " << c.code;
}

std::vector<LabelCase> labelCases() {
  std::vector<LabelCase> cases;
  // UNKNOWN is the last code, 16, so this gives 17 cases and reads kLabels at 0 to 16.
  for (int code = 0; code <= UNKNOWN; ++code) {
    cases.push_back({"Code" + std::to_string(code), code,
                     std::string(expectedOutput::kLabels[code])});
  }
  // The neighbours of the valid range, 17 and -1, and values far outside it must all fall back to
  // UNKNOWN. The names spell out the minus because a test name cannot contain the sign.
  const std::pair<const char*, int> outside[] = {{"Code17", 17},
                                                 {"Code1000", 1000},
                                                 {"CodeMinus1", -1},
                                                 {"CodeIntMax", INT_MAX},
                                                 {"CodeIntMin", INT_MIN}};
  for (const auto& [name, code] : outside)
    cases.push_back({name, code, "UNKNOWN"});
  return cases;
}

class CategoryLabel : public unit::CapturedOutputTest,
                      public ::testing::WithParamInterface<LabelCase> {};

TEST_P(CategoryLabel, PrintedInTokenLine) {
  const LabelCase& c = GetParam();
  printLexicalInfo(TokenTable{{"t"}},
                   CategoryTable{{static_cast<tokenCategory>(c.code)}});
  EXPECT_EQ(out.text(), blockStart(0) + "Token[0]:t\t\t" + c.label + "\n")
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(Codes, CategoryLabel,
                         ::testing::ValuesIn(labelCases()),
                         [](const ::testing::TestParamInfo<LabelCase>& row) {
                           return row.param.name;
                         });

// The enumerators carry the fixed codes.
TEST(TokenCategory, CodesAreFixed) {
  // Listed in the order of their codes, so a changed value shows as a mismatch at its own
  // position. An enumerator added after UNKNOWN would not be noticed here.
  const std::vector<int> codes = {
      KEYWORD,           ID_NAME,         ASSIGNEMT_OP,
      NUMERICAL_OP,      LOGICAL_OP,      RELATIONAL_OP,
      NUMERICAL_LITERAL, STRING_LITERAL,  COLON,
      SEMICOLON,         COMMA,           LEFT_PARENTHESIS,
      RIGHT_PARENTHESIS, LEFT_CURLYBRACE, RIGHT_CURLYBRACE,
      COMMENT,           UNKNOWN};
  std::vector<int> expected;
  for (int k = 0; k <= 16; ++k) expected.push_back(k);
  EXPECT_EQ(codes, expected);
}

}  // namespace
