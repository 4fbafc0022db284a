// SPDX-License-Identifier: MIT
// scan_test.cpp - scanProgram: the token and category tables of a whole
// program, and the span table of the four-argument form.
#include <gtest/gtest.h>

#include <cstddef>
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

using SpanTable = std::vector<std::vector<tokenSpan>>;

// A line, its tokens and their spans as "column:length".
struct spanCase {
  std::string line;
  Tokens tokens;
  std::string spans;
};

// Where each token stands, by the rule of lexer.h: a separating space and
// an added closing quote come from no byte, a run of blanks from its last.
const std::vector<spanCase>& spanCases() {
  static const std::vector<spanCase> cases = {
      {"x=3;", {"x", "=", "3", ";"}, "0:1 1:1 2:1 3:1"},
      {"X1=if(x  <=y) X1=X1-2;",
       {"X1", "=", "if", "(", "x", "<=", "y", ")", "X1", "=", "X1", "-", "2",
        ";"},
       "0:2 2:1 3:2 5:1 6:1 9:2 11:1 12:1 14:2 16:1 17:2 19:1 20:1 21:1"},
      {"  lead  ", {"lead"}, "2:4"},
      {"a[1]", {"a", "[1", "]"}, "0:1 1:2 3:1"},
      {"\"a\tb\" x", {"\"a b\"", "x"}, "0:5 6:1"},
      {"\"abc", {"\"abc\""}, "0:4"},
      {"_\"a \"b+c", {"_\"a", "\"b + c "}, "0:3 4:4"},
      {"_\"a   \"b   c", {"_\"a", "\"b c "}, "0:3 6:6"},
      {"_\" ", {"_\"", "\""}, "0:2 3:0"},
      {"ab\0cd"s, {"ab"}, "0:2"},
      {"", {}, ""},
      {"\t\"", {"\"\""}, "1:1"},
      {"_\"\t\"", {"_\"", "\""}, "0:2 3:1"},
      {"a  \"x\"  ;", {"a", "\"x\"", ";"}, "0:1 3:3 8:1"},
  };
  return cases;
}

// Every case as the scanner's planes see it, and with a NUL and a quote
// after it, which send the line down the slow path and must change nothing.
TEST_F(ScanProgram, SpansOfTheWorkedLines) {
  for (const spanCase& c : spanCases()) {
    for (const std::string& line : {c.line, c.line + "\0_\"q"s}) {
      TokenTable tokens;
      CategoryTable categories;
      SpanTable spans;
      scanProgram(Lines{line}, tokens, categories, spans);
      ASSERT_EQ(tokens.size(), 1u);
      ASSERT_EQ(spans.size(), 1u);
      EXPECT_EQ(tokens[0], c.tokens) << unit::escaped(line);
      EXPECT_EQ(unit::spansText(spans[0]), c.spans) << unit::escaped(line);
    }
  }
}

// The four-argument form gives the tables and notices of the three-argument
// one, and its span table has one vector per line, one span per token,
// whatever the tables held before.
TEST_F(ScanProgram, FourArgumentFormAddsOnlyTheSpans) {
  const Lines lines = {"x=3;", "", "\"a b\" _", "~1 && \"open", "ab\0cd"s};
  TokenTable tokens3, tokens4 = kSampleTokens;
  CategoryTable categories3, categories4 = kSampleCategories;
  SpanTable spans = {{{1, 2}, {3, 4}}, {}, {}, {}, {}, {}, {{0, 0}}};
  scanProgram(lines, tokens3, categories3);
  const std::string threeArguments = out.text();
  scanProgram(lines, tokens4, categories4, spans);
  EXPECT_EQ(out.text(), threeArguments + threeArguments);
  EXPECT_EQ(tokens4, tokens3);
  EXPECT_EQ(categories4, categories3);
  ASSERT_EQ(spans.size(), lines.size());
  const std::vector<std::string> expected = {"0:1 1:1 2:1 3:1", "", "0:5 6:1",
                                             "0:2 3:2 6:5", "0:2"};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(unit::spansText(spans[k]), expected[k]) << "line " << k;
  }
  scanProgram(Lines{}, tokens4, categories4, spans);
  EXPECT_TRUE(tokens4.empty() && categories4.empty() && spans.empty());
}

// The program's lines may be one of the token table's own entries, which
// the scan replaces: the tables are those of a scan of a copy of the lines,
// whether the table grows (and moves its entries), shrinks (and destroys
// the entry), or keeps its size, with room reserved ahead or not, into
// empty or stale category and span tables, by both forms.
TEST_F(ScanProgram, LinesThatAreAnEntryOfTheTokenTable) {
  const TokenTable programs = {
      {"x=3;", "@ y"},
      {"if(a<=b) x==x", "", "\"a b\" _", "~1 && \"open", "ab\0cd"s},
      {"while (X1== (X2-4) )X2 = X1 % a; //test"},
  };
  const CategoryTable staleCategories = {{KEYWORD}, {}, {COMMA, COLON}, {},
                                         {}, {}, {}, {ID_NAME}};
  const SpanTable staleSpans = {{{1, 2}}, {}, {}, {}, {}, {}, {}, {}, {{0, 0}}};
  for (const bool fourArguments : {false, true}) {
    for (const std::size_t room : {std::size_t{0}, std::size_t{16}}) {
      for (const bool stale : {false, true}) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
          SCOPED_TRACE(testing::Message()
                       << (fourArguments ? "four" : "three") << " arguments, "
                       << "room " << room << (stale ? ", stale" : ", empty")
                       << " tables, lines = tokens[" << k << "]");
          const Lines copy = programs[k];
          TokenTable wantTokens;
          CategoryTable wantCategories;
          SpanTable wantSpans;
          scanProgram(copy, wantTokens, wantCategories, wantSpans);
          const std::string wantNotices = out.take();

          TokenTable tokens;
          tokens.reserve(room);
          tokens = programs;
          CategoryTable categories = stale ? staleCategories : CategoryTable{};
          SpanTable spans = stale ? staleSpans : SpanTable{};
          if (fourArguments) {
            scanProgram(tokens[k], tokens, categories, spans);
            ASSERT_EQ(spans.size(), wantSpans.size());
            for (std::size_t line = 0; line < spans.size(); ++line) {
              EXPECT_EQ(unit::spansText(spans[line]),
                        unit::spansText(wantSpans[line]));
            }
          } else {
            scanProgram(tokens[k], tokens, categories);
          }
          EXPECT_EQ(tokens, wantTokens);
          EXPECT_EQ(categories, wantCategories);
          EXPECT_EQ(out.take(), wantNotices);
        }
      }
    }
  }
}

}  // namespace
