// SPDX-License-Identifier: MIT
// flat_table_test.cpp - the flat token table: the header's worked example,
// where lines end by each rule, the text's end read without slack, a table
// reused without allocating, a text too large for it, the texts of tokens
// on lines the planes leave to the slow path, the labels, and why each
// unrecognised token is unrecognised. The tables against the reference
// lexer across the scanner's seams are in differential_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/scanner.h"
#include "test_support.h"
#include "tests/support/flat_check.h"
#include "tests/support/reference_lexer.h"

namespace {

TEST(FlatTable, TheHeadersWorkedExample) {
  const std::string text = "x = \"a b\r\ny=@";
  ASSERT_EQ(text.size(), 13u);
  flatTokenTable table;
  ASSERT_TRUE(scanText(text.data(), text.size(), LINE_FEED_ENDS, table));
  EXPECT_EQ(table.tokenStarts, (std::vector<std::uint32_t>{0, 2, 4, 10, 11, 12}));
  EXPECT_EQ(table.tokenLengths, (std::vector<std::uint32_t>{1, 1, 4, 1, 1, 1}));
  EXPECT_EQ(table.tokenCategories,
            (std::vector<std::uint8_t>{ID_NAME, ASSIGNEMT_OP, STRING_LITERAL,
                                       ID_NAME, ASSIGNEMT_OP, UNKNOWN}));
  EXPECT_EQ(table.lineStarts, (std::vector<std::uint32_t>{0, 10}));
  EXPECT_EQ(table.lineFirstTokens, (std::vector<std::uint32_t>{0, 3}));
  const char* texts[] = {"x", "=", "\"a b\"", "y", "=", "@"};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(tokenText(text.data(), table, k), texts[k]) << "token " << k;
  }
  std::string notices;
  appendNotices(text.data(), table, 0, notices);
  appendNotices(text.data(), table, 1, notices);
  EXPECT_EQ(notices, "\n[@]\n");
  std::string report;
  appendLineReport(text.data(), table, 1, 4, report);
  EXPECT_EQ(report,
            "\n***************************** Lexical Info of Line 4"
            "***************************** \nToken[0]:y\t\tID_NAME\n"
            "Token[1]:=\t\tASSIGNEMT_OP\nToken[2]:@\t\tUNKNOWN\n");
  EXPECT_EQ(unrecognisedReason("@"), "`@` is no character of the language");
}

// Where each rule ends lines: the starts of the lines, and what the text's
// plain reading and the reference make of every line.
TEST(FlatTable, LineEndsOfBothRules) {
  struct lineEndCase {
    std::string text;
    lineEndRule rule;
    std::vector<std::uint32_t> starts;
  };
  const std::vector<lineEndCase> cases = {
      {"", LINE_FEED_ENDS, {0}},
      {"", ANY_LINE_END, {0}},
      {"\n", LINE_FEED_ENDS, {0, 1}},
      {"a\nb", LINE_FEED_ENDS, {0, 2}},
      {"a\r\nb\r\n", LINE_FEED_ENDS, {0, 3, 6}},
      {"a\rb", LINE_FEED_ENDS, {0}},  // a carriage return inside its line
      {"a\r", LINE_FEED_ENDS, {0}},   // and at the text's end
      {"a\r\r\nb", LINE_FEED_ENDS, {0, 4}},
      {"\r\n\r\n", LINE_FEED_ENDS, {0, 2, 4}},
      {"a\rb", ANY_LINE_END, {0, 2}},
      {"a\r", ANY_LINE_END, {0, 2}},
      {"a\r\nb", ANY_LINE_END, {0, 3}},
      {"a\n\rb", ANY_LINE_END, {0, 2, 3}},
      {"\r\r\n\n", ANY_LINE_END, {0, 1, 3, 4}},
      {"x=1;\ry \"s\r\n\"q", ANY_LINE_END, {0, 5, 11}},
  };
  for (const lineEndCase& c : cases) {
    flatTokenTable table;
    EXPECT_EQ(flatCheck::scanAndCheck(c.text, c.rule, table), "")
        << unit::escaped(c.text) << " rule " << c.rule;
    EXPECT_EQ(table.lineStarts, c.starts)
        << unit::escaped(c.text) << " rule " << c.rule;
  }
}

// Texts that end in each odd way, each at the very end of a heap block of
// its own size: the scan reads nothing after the last byte.
TEST(FlatTable, TheTextsEndNeedsNoSlack) {
  const std::vector<std::string> tails = {
      "x",   "\"open", "\"",    "_\"",  "a_\"b", "<",     "==",  "//",
      "\r",  "\r\n",   "\n",    " ",    "\t",    "1.2.3", "\xE9", "&",
      std::string("a\0", 2), std::string("\"a\0b", 4), "abcdefghijklmnopq",
      "x\"y z"};
  flatTokenTable reused;
  for (const std::string& tail : tails) {
    for (std::size_t lead = 0; lead < 140; lead += 13) {
      const std::string text = std::string(lead, 'q') + " " + tail;
      for (const lineEndRule rule : {LINE_FEED_ENDS, ANY_LINE_END}) {
        ASSERT_EQ(flatCheck::scanAndCheck(text, rule, reused), "")
            << unit::escaped(text) << " rule " << rule;
      }
    }
  }
}

// The line end at every place around the end of the scanner's buffer, a
// CRLF split across it too, line feeds alone with an odd line near it, and
// lines of the buffer's size and more with both kinds of line end after
// them.
TEST(FlatTable, LineEndsAcrossTheBufferSeam) {
  constexpr std::size_t kBuffer = lexer_internal::kBufferBytes;
  flatTokenTable reused;
  for (std::size_t shift = 0; shift < 6; ++shift) {
    std::string text;
    while (text.size() + 40 < kBuffer - shift) text += "x=1; \"s t\" _z\r\n";
    text.resize(kBuffer - shift - 2, 'w');
    text += "\r\n\"tail\r_\"q\r\n";
    for (const lineEndRule rule : {LINE_FEED_ENDS, ANY_LINE_END}) {
      ASSERT_EQ(flatCheck::scanAndCheck(text, rule, reused), "")
          << "shift " << shift << " rule " << rule;
    }
  }
  // Line feeds alone, which the scan finds as it copies the text into its
  // buffer: the line feed at each place around the buffer's end, the text
  // ending just after it, and an odd line (a NUL, a joining byte before a
  // quote) in the buffer that holds the seam.
  for (std::size_t shift = 0; shift < 4; ++shift) {
    for (const std::string& odd :
         {std::string(), std::string("a\0b", 3), std::string("_\"q\"")}) {
      std::string text;
      while (text.size() + 40 < kBuffer - shift) text += "x=1; \"s t\" _z\n";
      text += odd;
      text.resize(kBuffer - shift - 1, 'w');
      text += "\n\"tail _\"q\n";
      for (const std::size_t size : {text.size(), kBuffer - shift}) {
        ASSERT_EQ(flatCheck::scanAndCheck(text.substr(0, size), LINE_FEED_ENDS,
                                          reused),
                  "")
            << "shift " << shift << " odd " << unit::escaped(odd) << " size "
            << size;
      }
    }
  }
  for (const std::size_t size : {kBuffer - 1, kBuffer}) {
    std::string line;
    while (line.size() < size) line += "if(a<=b) \"x\ty\" c_\"d ";
    line.resize(size);
    const struct {
      const char* end;
      lineEndRule rule;
    } ends[] = {{"\r\n", LINE_FEED_ENDS}, {"\r\n", ANY_LINE_END}, {"\r", ANY_LINE_END}};
    for (const auto& end : ends) {
      const std::string text = "a\n" + line + end.end + "\"b";
      ASSERT_EQ(flatCheck::scanAndCheck(text, end.rule, reused), "")
          << "line of " << size << ", end " << unit::escaped(end.end)
          << ", rule " << end.rule;
    }
  }
}

// With line-feed ends the scan counts the line feeds as it copies the text
// into its buffer, eight bytes at a time in runs of 2040, the bytes after
// the last whole eight one by one; it looks for carriage returns there too,
// and for bytes that send lines one by one on the text's last line, after
// its last line feed. A line feed at each place around those seams, a
// carriage return alone or before a line feed at the text's first bytes,
// and each odd byte on a last line after many others.
TEST(FlatTable, LineFeedsAcrossTheCopysSeams) {
  flatTokenTable reused;
  const auto check = [&reused](const std::string& text) {
    ASSERT_EQ(flatCheck::scanAndCheck(text, LINE_FEED_ENDS, reused), "")
        << unit::escaped(text.size() > 60 ? text.substr(text.size() - 60)
                                          : text)
        << " (" << text.size() << " bytes)";
  };
  std::string lines;
  while (lines.size() < 6200) lines += "x = y1 + \"s t\" ;\n";
  for (const std::size_t run :
       {std::size_t{2040}, std::size_t{4080}, std::size_t{6120}}) {
    for (std::size_t at = run - 9; at <= run + 9; ++at) {
      std::string text = lines.substr(0, at);
      text.back() = '\n';
      check(text);
      check(text + "q");
      check(text + "\n");
      text.back() = '\r';
      check(text + "\nz\r");
    }
  }
  // A line feed in the same lane of every word: as many in a lane as a
  // run has words.
  std::string eights;
  for (std::size_t k = 0; k < 600; ++k) {
    eights += k % 2 == 0 ? "x = y12\n" : "\"s t\"; \n";
  }
  check(eights);
  check(std::string(4100, '\n'));
  for (std::size_t size = 0; size <= 17; ++size) {
    check(std::string(size, '\n'));
    check(std::string(size, 'a') + "\n" + std::string(size % 9, 'b'));
  }
  for (const std::string& start :
       {std::string("\nx"), std::string("\r\nx"), std::string("\rx\ny"),
        std::string("x\ry\n\"a\rb\"\nz")}) {
    check(start);
    check(start + lines);
    check(lines + start);
  }
  for (const std::string& last :
       {std::string("a\0b", 3), std::string("_\"q\""), std::string("k\r"),
        std::string("\"open"), std::string("\0", 1), std::string("x\r\r")}) {
    check(lines + last);
    check(lines.substr(0, 2045) + last);
  }
}

// A table scanned again with texts no larger than one it held keeps its
// arrays and its working room where they are, and gives what a fresh table
// gives.
TEST(FlatTable, AReusedTableAllocatesNothing) {
  std::mt19937 rng(31);
  std::string big;
  while (big.size() < (std::size_t{300} << 10)) big += "while (x1 <= 10) { x1 = x1 + 1; } // \"a b\"\n";
  flatTokenTable table;
  ASSERT_TRUE(scanText(big.data(), big.size(), LINE_FEED_ENDS, table));
  const auto* starts = table.tokenStarts.data();
  const auto* lengths = table.tokenLengths.data();
  const auto* categories = table.tokenCategories.data();
  const auto* lines = table.lineStarts.data();
  const auto* firsts = table.lineFirstTokens.data();
  const auto* room = table.scannerRoom.data();
  for (const std::size_t size : {big.size(), std::size_t{10}, std::size_t{70000}, big.size() / 2}) {
    const std::string text = big.substr(0, size);
    ASSERT_EQ(flatCheck::scanAndCheck(text, ANY_LINE_END, table), "") << size;
    EXPECT_TRUE(starts == table.tokenStarts.data() &&
                lengths == table.tokenLengths.data() &&
                categories == table.tokenCategories.data() &&
                lines == table.lineStarts.data() &&
                firsts == table.lineFirstTokens.data() &&
                room == table.scannerRoom.data())
        << "an array moved on the rescan of " << size << " bytes";
  }
}

TEST(FlatTable, ATextOf4GiBOrMoreIsRefused) {
  if constexpr (sizeof(std::size_t) > 4) {
    const std::string text = "x y z";
    flatTokenTable table;
    ASSERT_TRUE(scanText(text.data(), text.size(), LINE_FEED_ENDS, table));
    // Refused before a byte is read: the size alone decides.
    EXPECT_FALSE(scanText(text.data(), std::size_t{1} << 32, LINE_FEED_ENDS,
                          table));
    EXPECT_TRUE(table.tokenStarts.empty() && table.tokenLengths.empty() &&
                table.tokenCategories.empty() && table.lineStarts.empty() &&
                table.lineFirstTokens.empty() && table.textSize == 0);
  } else {
    GTEST_SKIP() << "a size_t of 32 bits holds no such size";
  }
}

// Lines whose tokens the planes leave to the slow path: a NUL inside, a
// byte joined to a quote after it; their texts against the reference's.
TEST(FlatTable, TokenTextsOfOddLines) {
  struct oddCase {
    std::string line;
    std::vector<std::string> texts;
  };
  const std::vector<oddCase> cases = {
      {"_\"a b", {"_\"a", "b\""}},
      {"_\"a ", {"_\"a", "\""}},
      {"x_\"", {"x", "_\"\""}},
      {"_\"a \"b", {"_\"a", "\"b "}},
      {std::string("ab\0cd", 5), {"ab"}},
      {std::string("\"a\tb\0c\"", 7), {"\"a b\""}},
      {"ok \"a\tb\" _\"c", {"ok", "\"a b\"", "_\"c\""}},
  };
  for (const oddCase& c : cases) {
    flatTokenTable table;
    ASSERT_TRUE(scanText(c.line.data(), c.line.size(), LINE_FEED_ENDS, table));
    ASSERT_EQ(table.tokenCount(), c.texts.size()) << unit::escaped(c.line);
    for (std::size_t k = 0; k < c.texts.size(); ++k) {
      EXPECT_EQ(tokenText(c.line.data(), table, k), c.texts[k])
          << unit::escaped(c.line) << " token " << k;
    }
    EXPECT_EQ(reference::tokens(c.line.c_str()), c.texts) << unit::escaped(c.line);
  }
}

// tokenText reads a token's bytes, and of its line only the quotes before
// a token that begins with one or ends the line. Each line of the table
// stands alone, as the middle line of a text (its line end a CRLF, or a
// lone carriage return for ANY_LINE_END), and after a prefix on its own
// line longer than the scan's buffer: every token's text is the one given
// and scanProgram's string, and appendTokenTexts gives those of a range.
TEST(FlatTable, TokenTextsAgainstScanProgram) {
  struct textCase {
    std::string line;
    std::vector<std::string> texts;
  };
  using namespace std::string_literals;
  const std::vector<textCase> cases = {
      // Ordinary lines: literals, closed or not, blanks in them.
      {"\"a  b\" x", {"\"a  b\"", "x"}},
      {"\"a\tb", {"\"a b\""}},
      {"\"a\rb\" \"c\vd", {"\"a b\"", "\"c d\""}},
      {"\"", {"\"\""}},
      {"x \"", {"x", "\"\""}},
      {"x\"", {"x", "\"\""}},
      {"a\"b", {"a", "\"b\""}},
      {"\"a@\" b", {"\"a@\"", "b"}},  // a joining byte inside a literal
      {"\"a\" b", {"\"a\"", "b"}},
      {"\"lit\"  y", {"\"lit\"", "y"}},
      // A byte that joins a quote into its token, before or after the
      // token asked for: the literal's blanks then split it, the line's end
      // gives the last piece the closing quote, or one of no byte.
      {"@\"a b", {"@\"a", "b\""}},
      {"@\"a b c", {"@\"a", "b", "c\""}},
      {"'\"x y\"", {"'\"x", "y\""}},
      {"_\"", {"_\"\""}},
      {"y_\"a b   ", {"y", "_\"a", "b", "\""}},
      {"x = \"lit\" @\"a", {"x", "=", "\"lit\"", "@\"a\""}},
      {"#\"\" \"\"", {"#\"\"", "\"\""}},
      {"@\"x\" \"a  b\" y", {"@\"x\"", "\"a  b\"", "y"}},
      {"@\"a\"b\" c d", {"@\"a\"b", "\" c d\""}},
      // ... and a token that begins at the quote closing such a literal:
      // outside a literal from there, its blanks one space, separating
      // spaces added.
      {"@\"a \"b+c", {"@\"a", "\"b + c "}},
      {"@\"a \"b  c\"d", {"@\"a", "\"b c \"", "d\""}},
      {"\"lit\"  y @\"a b \"c  d\"", {"\"lit\"", "y", "@\"a", "b", "\"c d \"", "\""}},
      {"@\"a \"  ", {"@\"a", "\" "}},
      {"@\"a \" b  \"c d", {"@\"a", "\" b \"", "c", "d\""}},
      {"@\"a  \"b\"", {"@\"a", "\"b \"", "\""}},
      {"@\"a b \"c \"d e", {"@\"a", "b", "\"c \"", "d", "e\""}},
      // A NUL ends what is seen of its line.
      {"x\0\"y"s, {"x"}},
      {"\"ab\0c"s, {"\"ab\""}},
      {"@\"a b\0c\""s, {"@\"a", "b\""}},
      {"\"a\"\0 b"s, {"\"a\""}},
  };
  const std::string longPrefix = [] {
    std::string prefix;
    while (prefix.size() <= lexer_internal::kBufferBytes) prefix += "\"q  r\" ";
    return prefix;
  }();
  struct framing {
    const char* name;
    std::string before, after;
    lineEndRule rule;
    std::size_t line;
  };
  const std::vector<framing> framings = {
      {"alone", "", "", LINE_FEED_ENDS, 0},
      {"between", "a \"b\n", "\r\nz\"", LINE_FEED_ENDS, 1},
      {"between, CR ends", "\"b\r\n", "\r\"z", ANY_LINE_END, 1},
      {"after a long prefix", "x\n" + longPrefix, "\n\"", LINE_FEED_ENDS, 1},
  };
  for (const textCase& c : cases) {
    for (const framing& f : framings) {
      if (f.rule == ANY_LINE_END && c.line.find('\r') != std::string::npos) continue;
      const std::string text = f.before + c.line + f.after;
      const std::string what = unit::escaped(c.line) + " " + f.name;
      flatTokenTable table;
      ASSERT_TRUE(scanText(text.data(), text.size(), f.rule, table));
      std::vector<std::string> lines;
      for (const flatCheck::plainLine& line : flatCheck::splitText(text, f.rule)) {
        lines.push_back(line.bytes);
      }
      std::vector<std::vector<std::string>> tokens;
      std::vector<std::vector<tokenCategory>> categories;
      {
        flatCheck::quietCout quiet;
        scanProgram(lines, tokens, categories);
      }
      ASSERT_EQ(tokens.size(), table.lineCount()) << what;
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::size_t first = table.lineFirstTokens[i];
        ASSERT_EQ(table.lineTokenEnd(i) - first, tokens[i].size()) << what << " line " << i;
        // Of the long prefix's literals, the last few.
        const std::size_t from = tokens[i].size() > 64 ? tokens[i].size() - 64 : 0;
        for (std::size_t j = from; j < tokens[i].size(); ++j) {
          EXPECT_EQ(tokenText(text.data(), table, first + j), tokens[i][j])
              << what << " line " << i << " token " << j;
        }
      }
      // Every range of the last 10 tokens at once, across lines too.
      const std::size_t count = table.tokenCount();
      const std::size_t low = count > 10 ? count - 10 : 0;
      std::vector<std::string> texts;
      for (std::size_t k = low; k < count; ++k) texts.push_back(tokenText(text.data(), table, k));
      for (std::size_t first = low; first <= count; ++first) {
        for (std::size_t end = first; end <= count; ++end) {
          std::string out = "old";
          std::vector<std::size_t> starts = {7};
          appendTokenTexts(text.data(), table, first, end, out, starts);
          std::string wanted = "old";
          std::vector<std::size_t> wantedStarts = {7};
          for (std::size_t k = first; k < end; ++k) {
            wantedStarts.push_back(wanted.size());
            wanted += texts[k - low];
          }
          ASSERT_EQ(out, wanted) << what << " tokens " << first << " to " << end;
          ASSERT_EQ(starts, wantedStarts) << what << " tokens " << first << " to " << end;
        }
      }
      const std::vector<std::string>& got = tokens[f.line];
      ASSERT_GE(got.size(), c.texts.size()) << what;
      EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<std::ptrdiff_t>(c.texts.size()), got.end()),
                c.texts)
          << what;
    }
  }
}

TEST(FlatTable, CategoryLabels) {
  for (int code = 0; code <= UNKNOWN; ++code) {
    EXPECT_EQ(categoryLabel(static_cast<tokenCategory>(code)),
              expectedOutput::labelOf(code));
  }
  for (const int code : {-1, 17, 255, 1 << 30}) {
    EXPECT_STREQ(categoryLabel(static_cast<tokenCategory>(code)), "UNKNOWN");
  }
}

// One case for each reason.
TEST(UnrecognisedReason, EachReason) {
  struct reasonCase {
    std::string token;
    std::string reason;
  };
  const std::vector<reasonCase> cases = {
      {"\"", "a lone `\"` is no string literal"},
      {"\"b ", "a string literal needs its closing `\"`"},
      {"_x", "an identifier cannot begin with `_`"},
      {"@", "`@` is no character of the language"},
      {"#(", "`#` is no character of the language"},
      {"\xE9" "a", "byte 0xE9 is no character of the language"},
      {"`x", "byte 0x60 is no character of the language"},
      {"a.b", "an identifier holds only letters and digits, not `.`"},
      {"x_1", "an identifier holds only letters and digits, not `_`"},
      {"a\xE9", "an identifier holds only letters and digits, not byte 0xE9"},
      {"123abc", "a number holds only digits and a point, not `a`"},
      {".5_", "a number holds only digits and a point, not `_`"},
      {"1.2.3", "a number has one point at most"},
      {"..", "a number has one point at most"},
      {".", "the lone `.` is no number"},
      {"&", "`&` stands only as `&&`"},
      {"|", "`|` stands only as `||`"},
      {"===", "no operator or comment marker is longer than two characters"},
      {"///", "no operator or comment marker is longer than two characters"},
      {"<==", "no operator or comment marker is longer than two characters"},
      {"!=", "`!=` is no operator of the language"},
      {"=<", "`=<` is no operator of the language"},
      {"<>", "`<>` is no operator of the language"},
      {"-5", "an operator cannot hold `5`"},
      {" x", "a token begins with no white space or NUL"},
  };
  for (const reasonCase& c : cases) {
    EXPECT_EQ(unrecognisedReason(c.token), c.reason) << unit::escaped(c.token);
  }
  for (const char* token : {"x", "if", "\"\"", "\"a b\"", "3.14", ".5", "1.",
                            "&&", "//", "==", "!", ";", ""}) {
    EXPECT_EQ(unrecognisedReason(token), "") << unit::escaped(token);
  }
}

// The byte a sentence names, by the form `named` gives it.
std::string nameOf(unsigned char c) {
  if (c > 0x20 && c < 0x7F && c != '`') return std::string("`") + char(c) + "`";
  char hex[16];
  std::snprintf(hex, sizeof hex, "byte 0x%02X", static_cast<unsigned>(c));
  return hex;
}

bool isLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isOperator(unsigned char c) {
  return c != 0 && std::string_view("=/&|<>!+-*%,:;(){}").find(static_cast<char>(c)) !=
                       std::string_view::npos;
}
bool ofNoClass(unsigned char c) {
  return !isLetter(c) && !isDigit(c) && c != '.' && c != '"' && !isOperator(c) &&
         c != 0 && c != ' ' && !(c >= '\t' && c <= '\r');
}

// The first byte from `from` on that is not kept, or npos.
template <typename Keep>
std::size_t firstNot(const std::string& t, std::size_t from, Keep keep) {
  for (std::size_t k = from; k < t.size(); ++k) {
    if (!keep(static_cast<unsigned char>(t[k]))) return k;
  }
  return std::string::npos;
}

// Whether the sentence is true of the token, read from the token itself.
bool trueOf(const std::string& t, const std::string& reason) {
  const auto first = static_cast<unsigned char>(t[0]);
  const auto endsWith = [&reason](const std::string& tail) {
    return reason.size() >= tail.size() &&
           reason.compare(reason.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (reason == "a lone `\"` is no string literal") return t == "\"";
  if (reason == "a string literal needs its closing `\"`") {
    return first == '"' && t.size() > 1 && t.back() != '"';
  }
  if (reason == "an identifier cannot begin with `_`") return first == '_';
  if (endsWith(" is no character of the language")) {
    return ofNoClass(first) && reason == nameOf(first) + " is no character of the language";
  }
  const std::string ident = "an identifier holds only letters and digits, not ";
  if (reason.rfind(ident, 0) == 0) {
    const std::size_t at = firstNot(t, 0, [](unsigned char c) { return isLetter(c) || isDigit(c); });
    return isLetter(first) && at != std::string::npos &&
           reason == ident + nameOf(static_cast<unsigned char>(t[at]));
  }
  const std::string number = "a number holds only digits and a point, not ";
  if (reason.rfind(number, 0) == 0) {
    const std::size_t at = firstNot(t, 0, [](unsigned char c) { return isDigit(c) || c == '.'; });
    return (isDigit(first) || first == '.') && at != std::string::npos &&
           reason == number + nameOf(static_cast<unsigned char>(t[at]));
  }
  if (reason == "a number has one point at most") {
    return firstNot(t, 0, [](unsigned char c) { return isDigit(c) || c == '.'; }) ==
               std::string::npos &&
           std::count(t.begin(), t.end(), '.') >= 2;
  }
  if (reason == "the lone `.` is no number") return t == ".";
  if (reason == "`&` stands only as `&&`") return t == "&";
  if (reason == "`|` stands only as `||`") return t == "|";
  const bool allOperators =
      firstNot(t, 0, [](unsigned char c) { return isOperator(c); }) == std::string::npos;
  if (reason == "no operator or comment marker is longer than two characters") {
    return allOperators && t.size() > 2;
  }
  if (reason == "`" + t + "` is no operator of the language") {
    return allOperators && t.size() == 2;
  }
  const std::string holds = "an operator cannot hold ";
  if (reason.rfind(holds, 0) == 0) {
    const std::size_t at = firstNot(t, 0, [](unsigned char c) { return isOperator(c); });
    return isOperator(first) && at != std::string::npos &&
           reason == holds + nameOf(static_cast<unsigned char>(t[at]));
  }
  return false;
}

// Every unrecognised token of a text, as the report prints it, gets a
// sentence that is true of it; every recognised one gets none.
void expectTrueReasons(const std::string& text, const std::string& what) {
  flatTokenTable table;
  ASSERT_TRUE(scanText(text.data(), text.size(), LINE_FEED_ENDS, table));
  for (std::size_t k = 0; k < table.tokenCount(); ++k) {
    const std::string token = tokenText(text.data(), table, k);
    const std::string reason = unrecognisedReason(token);
    if (table.category(k) == UNKNOWN) {
      ASSERT_TRUE(trueOf(token, reason))
          << what << ": token " << unit::escaped(token) << " got "
          << unit::escaped(reason);
    } else {
      ASSERT_EQ(reason, "") << what << ": " << unit::escaped(token);
    }
  }
}

TEST(UnrecognisedReason, TrueOfEveryTokenOfRandomLines) {
  std::mt19937 rng(4711);
  const std::string alphabet =
      std::string("abzAZ09.\"\t _@#`[]'~=/&|<>!+-*%,:;(){}\x01\x7F\x80\xE9\xFF") +
      std::string(1, '\0');
  std::uniform_int_distribution<std::size_t> length(0, 16);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (int line = 0; line < 10000; ++line) {
    const std::size_t n = length(rng);
    for (std::size_t k = 0; k < n; ++k) text += alphabet[pick(rng)];
    text += '\n';
  }
  expectTrueReasons(text, "random lines");
}

TEST(UnrecognisedReason, TrueOfEveryTokenOfTheFixtures) {
  const std::size_t files = unit::forEachFixtureFile(
      [](const std::filesystem::path& path, const std::string& text) {
        expectTrueReasons(text, path.string());
      });
  if (files == 0) GTEST_SKIP() << "the fixtures are not readable here";
}

}  // namespace
