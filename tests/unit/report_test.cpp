// report_test.cpp - printLexicalInfo: the per-line report and its two
// consistency checks.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "test_support.h"

namespace {

using Tokens = std::vector<std::string>;
using Categories = std::vector<tokenCategory>;
using TokenTable = std::vector<Tokens>;
using CategoryTable = std::vector<Categories>;

const std::string kSeparator = "***************************** ";

// The first two lines of the block of line `index`: the empty line and the
// heading line. Built by appending, one part after another.
std::string blockStart(const std::string& index) {
  std::string text = "\n";
  text += kSeparator;
  text += "Lexical Info of Line ";
  text += index;
  text += kSeparator;
  text += "\n";
  return text;
}

using PrintLexicalInfo = unit::CapturedOutputTest;

TEST_F(PrintLexicalInfo, OneLineReportIs181BytesExactly) {
  printLexicalInfo(TokenTable{{"x", "=", "3", ";"}},
                   CategoryTable{{ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL,
                                  SEMICOLON}});
  const std::string expected =
      "\n"
      "***************************** Lexical Info of Line 0"
      "***************************** \n"
      "Token[0]:x\t\tID_NAME\n"
      "Token[1]:=\t\tASSIGNEMT_OP\n"
      "Token[2]:3\t\tNUMERICAL_LITERAL\n"
      "Token[3]:;\t\tSEMICOLON\n";
  EXPECT_EQ(out.text(), expected);
  EXPECT_EQ(out.text().size(), 181u);
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

TEST_F(PrintLexicalInfo, EmptyTablesPrintNothing) {
  printLexicalInfo(TokenTable{}, CategoryTable{});
  EXPECT_EQ(out.text(), "");
}

TEST_F(PrintLexicalInfo, TableCountMismatchIsTheWholeOutput) {
  printLexicalInfo(TokenTable{{"x"}, {"y"}}, CategoryTable{{ID_NAME}});
  EXPECT_EQ(out.text(),
            "# of token vectors inconsistent with # of category vectors.\n");
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

TEST_F(PrintLexicalInfo, TableCountMismatchWithEmptyTokenTable) {
  printLexicalInfo(TokenTable{}, CategoryTable{{}});
  EXPECT_EQ(out.text(),
            "# of token vectors inconsistent with # of category vectors.\n");
}

// The table counts are compared before anything is printed, even when the
// first lines would be consistent.
TEST_F(PrintLexicalInfo, TableCountCheckedBeforeAnyBlock) {
  printLexicalInfo(TokenTable{{"a"}, {"b"}, {"c"}},
                   CategoryTable{{ID_NAME}, {ID_NAME}});
  EXPECT_EQ(out.text(),
            "# of token vectors inconsistent with # of category vectors.\n");
}

TEST_F(PrintLexicalInfo, LineCountMismatchStopsAfterEarlierBlocks) {
  printLexicalInfo(TokenTable{{"a"}, {"b", "c"}, {"d"}},
                   CategoryTable{{ID_NAME}, {ID_NAME}, {ID_NAME}});
  EXPECT_EQ(out.text(),
            blockStart("0") +
                "Token[0]:a\t\tID_NAME\n"
                "Line 1: # of tokens inconsistent with # of category labels.\n");
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

TEST_F(PrintLexicalInfo, LineCountMismatchOnFirstLineWithMoreCategories) {
  printLexicalInfo(TokenTable{{"a"}, {"b"}},
                   CategoryTable{{ID_NAME, ID_NAME}, {ID_NAME}});
  EXPECT_EQ(out.text(),
            "Line 0: # of tokens inconsistent with # of category labels.\n");
}

TEST_F(PrintLexicalInfo, LineCountMismatchOnLineTen) {
  TokenTable tokens(11);
  CategoryTable categories(11);
  tokens[10] = {"x"};
  printLexicalInfo(tokens, categories);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += blockStart(std::to_string(i));
  expected += "Line 10: # of tokens inconsistent with # of category labels.\n";
  EXPECT_EQ(out.text(), expected);
}

TEST_F(PrintLexicalInfo, LineWithoutTokensGivesTwoLines) {
  printLexicalInfo(TokenTable{{}}, CategoryTable{{}});
  EXPECT_EQ(out.text(),
            "\n"
            "***************************** Lexical Info of Line 0"
            "***************************** \n");
}

TEST_F(PrintLexicalInfo, ElevenEmptyLinesEndWithLineTen) {
  printLexicalInfo(TokenTable(11), CategoryTable(11));
  std::string expected;
  for (const char* index : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    expected += blockStart(index);
  }
  expected +=
      "\n"
      "***************************** Lexical Info of Line 10"
      "***************************** \n";
  EXPECT_EQ(out.text(), expected);
  EXPECT_TRUE(unit::everyLineEndFlushed(out));
}

TEST_F(PrintLexicalInfo, TokenIndicesPastNine) {
  printLexicalInfo(
      TokenTable{{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
      CategoryTable(1, Categories(12, ID_NAME)));
  EXPECT_EQ(out.text(),
            blockStart("0") +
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
  EXPECT_EQ(out.text(), blockStart("0") +
                            "Token[0]:\"a b\"\t\tSTRING_LITERAL\n");
}

TEST_F(PrintLexicalInfo, TokenBytesPrintedUnchanged) {
  printLexicalInfo(TokenTable{{"\"b ", "\xE9\x80", "\"a\tb\""}},
                   CategoryTable{{UNKNOWN, UNKNOWN, STRING_LITERAL}});
  EXPECT_EQ(out.text(), blockStart("0") +
                            "Token[0]:\"b \t\tUNKNOWN\n"
                            "Token[1]:\xE9\x80\t\tUNKNOWN\n"
                            "Token[2]:\"a\tb\"\t\tSTRING_LITERAL\n");
}

// The label of every code, including values outside the enumeration.
struct LabelCase {
  const char* name;
  int code;
  const char* label;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name << ": code " << c.code;
}

const LabelCase kLabelCases[] = {
    {"Code0", 0, "KEYWORD"},
    {"Code1", 1, "ID_NAME"},
    {"Code2", 2, "ASSIGNEMT_OP"},
    {"Code3", 3, "NUMERICAL_OP"},
    {"Code4", 4, "LOGICAL_OP"},
    {"Code5", 5, "RELATIONAL_OP"},
    {"Code6", 6, "NUMERICAL_LITERAL"},
    {"Code7", 7, "STRING_LITERAL"},
    {"Code8", 8, "COLON"},
    {"Code9", 9, "SEMICOLON"},
    {"Code10", 10, "COMMA"},
    {"Code11", 11, "LEFT_PARENTHESIS"},
    {"Code12", 12, "RIGHT_PARENTHESIS"},
    {"Code13", 13, "LEFT_CURLYBRACE"},
    {"Code14", 14, "RIGHT_CURLYBRACE"},
    {"Code15", 15, "COMMENT"},
    {"Code16", 16, "UNKNOWN"},
    {"Code17", 17, "UNKNOWN"},
    {"Code1000", 1000, "UNKNOWN"},
    {"CodeMinus1", -1, "UNKNOWN"},
    {"CodeIntMax", INT_MAX, "UNKNOWN"},
    {"CodeIntMin", INT_MIN, "UNKNOWN"},
};

class CategoryLabel : public unit::CapturedOutputTest,
                      public ::testing::WithParamInterface<LabelCase> {};

TEST_P(CategoryLabel, PrintedInTokenLine) {
  const LabelCase& c = GetParam();
  printLexicalInfo(TokenTable{{"t"}},
                   CategoryTable{{static_cast<tokenCategory>(c.code)}});
  EXPECT_EQ(out.text(),
            blockStart("0") + "Token[0]:t\t\t" + c.label + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CategoryLabel, ::testing::ValuesIn(kLabelCases),
    [](const ::testing::TestParamInfo<LabelCase>& row) {
      return std::string(row.param.name);
    });

// The enumerators carry the fixed codes.
TEST(TokenCategory, CodesAreFixed) {
  const std::vector<int> codes = {
      KEYWORD,          ID_NAME,          ASSIGNEMT_OP,      NUMERICAL_OP,
      LOGICAL_OP,       RELATIONAL_OP,    NUMERICAL_LITERAL, STRING_LITERAL,
      COLON,            SEMICOLON,        COMMA,             LEFT_PARENTHESIS,
      RIGHT_PARENTHESIS, LEFT_CURLYBRACE, RIGHT_CURLYBRACE,  COMMENT,
      UNKNOWN};
  std::vector<int> expected;
  for (int k = 0; k <= 16; ++k) expected.push_back(k);
  EXPECT_EQ(codes, expected);
}

}  // namespace
