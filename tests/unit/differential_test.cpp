// SPDX-License-Identifier: MIT
// differential_test.cpp - the library against the plain reference lexer:
// tokenizeLine, classifyTokens and scanProgram (with and without spans;
// spans against the reference's mapping) on random lines, on every
// pair of bytes, on every short line over the characters that the rules
// treat specially, on long lines, and on whole programs scanned into tables
// that held other programs before.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/rules.h"
#include "lexer/scanner.h"
#include "test_support.h"
#include "tests/support/expected_output.h"
#include "tests/support/flat_check.h"
#include "tests/support/reference_lexer.h"

namespace {

using tokenTable = std::vector<std::vector<std::string>>;
using categoryTable = std::vector<std::vector<tokenCategory>>;
using spanTable = std::vector<std::vector<tokenSpan>>;

// Bytes of every class: all letters and digits, the point, every
// character of the literals of the rule data, the double quote, every kind
// of white space, NUL, and bytes of no class (ASCII and from 0x80 on).
std::string everyClassAlphabet() {
  std::string alphabet;
  for (char c = 'a'; c <= 'z'; ++c) alphabet += c;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet += c;
  alphabet += "0123456789.";
  for (const auto& literal : lexer_internal::kExactLiterals) {
    for (const char c : literal.text) {
      if (alphabet.find(c) == std::string::npos) alphabet += c;
    }
  }
  alphabet += "\" \t\n\v\f\r_[#'~\x01\x7F\x80\xE9\xFF";
  alphabet += '\0';
  return alphabet;
}
const std::string kAlphabet = everyClassAlphabet();

constexpr std::uint32_t kSeed = 20240611u;
constexpr int kLines = 300000;
constexpr std::size_t kMaxLength = 14;

std::string randomLine(std::mt19937& rng, std::size_t maxLength = kMaxLength) {
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string line;
  const std::size_t n = length(rng);
  for (std::size_t k = 0; k < n; ++k) line += kAlphabet[pick(rng)];
  return line;
}

// The words of the rule data (every keyword and operator), and pieces that
// put them in every context: numbers, literals open and closed, blanks,
// bytes that join, letters that lengthen a word.
std::vector<std::string> phrasePieces() {
  std::vector<std::string> pieces;
  for (const auto& literal : lexer_internal::kExactLiterals) {
    pieces.emplace_back(literal.text);
  }
  for (const char* piece :
       {"3.14", ".5", "1.2.3", "\"a b\"", "\"", " ", "\t", "_", "x", "1",
        "\xE9", "identifier12", "\"a\tlong literal, 20\"", "a.b", "!="}) {
    pieces.emplace_back(piece);
  }
  return pieces;
}

std::string randomPhraseLine(std::mt19937& rng, std::size_t maxPieces = 5) {
  static const std::vector<std::string> kPieces = phrasePieces();
  std::uniform_int_distribution<std::size_t> count(0, maxPieces);
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string line;
  const std::size_t n = count(rng);
  for (std::size_t k = 0; k < n; ++k) line += kPieces[pick(rng)];
  return line;
}

// What the reference gives for a program: the tables, and the notices in
// line order.
struct expectedScan {
  tokenTable tokens;
  categoryTable categories;
  spanTable spans;
  std::string notices;
};

// Whether the spans of a line rise from left to right without overlapping
// and stay within its length up to the first NUL.
bool spansRise(const std::vector<tokenSpan>& spans, std::size_t lineLength) {
  std::size_t end = 0;
  for (const tokenSpan& span : spans) {
    if (span.column < end || span.column + span.length > lineLength) {
      return false;
    }
    end = span.column + span.length;
  }
  return true;
}

expectedScan referenceScan(const std::vector<std::string>& lines) {
  expectedScan expected;
  for (const std::string& line : lines) {
    std::vector<std::string> tokens;
    std::vector<tokenCategory> categories;
    std::vector<tokenSpan> spans;
    for (const auto& token : reference::tokensWithSpans(line.c_str())) {
      tokens.push_back(token.text);
      spans.push_back(token.span);
      categories.push_back(reference::categoryOf(token.text));
      if (categories.back() == UNKNOWN) {
        expected.notices += expectedOutput::notice(token.text);
      }
    }
    EXPECT_TRUE(spansRise(spans, std::string(line.c_str()).size()))
        << "the reference's spans of " << unit::escaped(line) << ": "
        << unit::spansText(spans);
    expected.tokens.push_back(std::move(tokens));
    expected.categories.push_back(std::move(categories));
    expected.spans.push_back(std::move(spans));
  }
  return expected;
}

// What the library writes, and where it flushes, when it runs `work`.
template <typename Work>
std::pair<std::string, std::vector<std::size_t>> outputOf(Work work) {
  unit::StreamCapture out(std::cout);
  work();
  return {out.text(), out.flushOffsets()};
}

// The four-argument scanProgram into the tables given against the
// reference, and against the three-argument form, whose output it must
// write with the same flushes.
::testing::AssertionResult spansAgree(
    const std::vector<std::string>& lines, const expectedScan& expected,
    tokenTable tokens, categoryTable categories, spanTable spans,
    const std::pair<std::string, std::vector<std::size_t>>& threeArguments,
    const char* tables) {
  const auto scanned =
      outputOf([&] { scanProgram(lines, tokens, categories, spans); });
  if (spans.size() != lines.size() || tokens.size() != lines.size() ||
      categories.size() != lines.size()) {
    return ::testing::AssertionFailure()
           << "scanProgram with spans into " << tables << " gave "
           << tokens.size() << ", " << categories.size() << " and "
           << spans.size() << " vectors for " << lines.size() << " lines";
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (tokens[i] != expected.tokens[i] ||
        categories[i] != expected.categories[i] ||
        unit::spansText(spans[i]) != unit::spansText(expected.spans[i])) {
      return ::testing::AssertionFailure()
             << "scanProgram with spans into " << tables << ", line " << i
             << " " << unit::escaped(lines[i]) << ":"
             << unit::sideBySide(
                    {"scanProgram", tokens[i], categories[i], &spans[i]},
                    {"reference", expected.tokens[i], expected.categories[i],
                     &expected.spans[i]});
    }
  }
  if (scanned != threeArguments) {
    return ::testing::AssertionFailure()
           << "scanProgram with spans into " << tables << " wrote "
           << unit::escaped(scanned.first)
           << " or flushed otherwise than without them, which wrote "
           << unit::escaped(threeArguments.first);
  }
  return ::testing::AssertionSuccess();
}

// scanProgram into the tables given, against the reference, and against
// tokenizeLine followed by classifyTokens line by line, which must write
// the same bytes with the same flushes; then the four-argument form into
// the same tables and `spans`.
::testing::AssertionResult scanAgrees(const std::vector<std::string>& lines,
                                      const expectedScan& expected,
                                      tokenTable tokens,
                                      categoryTable categories, spanTable spans,
                                      const char* tables) {
  const std::vector<std::string> linesBefore = lines;
  const tokenTable tokensBefore = tokens;
  const categoryTable categoriesBefore = categories;
  const auto scanned =
      outputOf([&] { scanProgram(lines, tokens, categories); });
  const auto stepByStep = outputOf([&lines] {
    std::vector<std::string> tokenVect;
    std::vector<tokenCategory> categoryVect;
    for (const std::string& line : lines) {
      tokenizeLine(line, tokenVect);
      classifyTokens(tokenVect, categoryVect);
    }
  });
  const auto program = [&lines] {
    std::string text;
    for (const std::string& line : lines) text += unit::escaped(line) + "\n";
    return text;
  };
  if (lines != linesBefore) {
    return ::testing::AssertionFailure() << "scanProgram changed its lines";
  }
  if (tokens.size() != lines.size() || categories.size() != lines.size()) {
    return ::testing::AssertionFailure()
           << "scanProgram into " << tables << " gave " << tokens.size()
           << " token vectors and " << categories.size()
           << " category vectors for " << lines.size() << " lines:\n"
           << program();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (tokens[i] != expected.tokens[i] ||
        categories[i] != expected.categories[i]) {
      return ::testing::AssertionFailure()
             << "scanProgram into " << tables << ", line " << i << " "
             << unit::escaped(lines[i]) << ":"
             << unit::sideBySide(
                    {"scanProgram", tokens[i], categories[i]},
                    {"reference", expected.tokens[i], expected.categories[i]});
    }
  }
  if (scanned.first != expected.notices) {
    return ::testing::AssertionFailure()
           << "scanProgram into " << tables << " wrote "
           << unit::escaped(scanned.first) << ", expected notices "
           << unit::escaped(expected.notices) << " for\n"
           << program();
  }
  if (scanned != stepByStep) {
    return ::testing::AssertionFailure()
           << "scanProgram into " << tables
           << " flushed elsewhere than tokenizeLine and classifyTokens for\n"
           << program();
  }
  return spansAgree(lines, expected, tokensBefore, categoriesBefore,
                    std::move(spans), scanned, tables);
}

// Tables that hold another program: more lines than most programs here,
// vectors of every size with strings short and long, so that any entry,
// vector or string left over from them would show.
const tokenTable& staleTokens() {
  static const tokenTable table = [] {
    tokenTable stale;
    for (std::size_t i = 0; i < 40; ++i) {
      std::vector<std::string> tokens;
      for (std::size_t k = 0; k < i % 13; ++k) {
        tokens.push_back(k % 3 == 0 ? std::string(40 + k, 'q') : "old");
      }
      stale.push_back(tokens);
    }
    return stale;
  }();
  return table;
}

const categoryTable& staleCategories() {
  static const categoryTable table = [] {
    categoryTable stale;
    for (std::size_t i = 0; i < 40; ++i) {
      stale.emplace_back((i * 7) % 11, COMMA);
    }
    return stale;
  }();
  return table;
}

const spanTable& staleSpans() {
  static const spanTable table = [] {
    spanTable stale;
    for (std::size_t i = 0; i < 45; ++i) {
      stale.emplace_back((i * 5) % 13, tokenSpan{i, 7});
    }
    return stale;
  }();
  return table;
}

// The program as one text, with each kind of line end, scanned into a flat
// table that holds the analysis of the text before (so a reused one), and
// into a fresh one, against the reference lexer and scanProgram.
::testing::AssertionResult flatTableAgrees(
    const std::vector<std::string>& lines) {
  static flatTokenTable reused;
  const struct {
    const char* end;
    lineEndRule rule;
  } kEnds[] = {{"\n", LINE_FEED_ENDS},
               {"\r\n", LINE_FEED_ENDS},
               {"\r", ANY_LINE_END},
               {"\r\n", ANY_LINE_END}};
  // Long programs take one kind of line end each, in turn, into the reused
  // table only: the reference is slow on them.
  static std::size_t turn = 0;
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 1;
  const bool isLong = bytes > (std::size_t{64} << 10);
  for (const auto& end : kEnds) {
    if (isLong && &end != &kEnds[turn % 4]) continue;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i != 0) text += end.end;
      text += lines[i];
    }
    for (flatTokenTable* table : {&reused, static_cast<flatTokenTable*>(nullptr)}) {
      if (isLong && table == nullptr) continue;
      flatTokenTable fresh;
      const std::string why = flatCheck::scanAndCheck(
          text, end.rule, table != nullptr ? *table : fresh);
      if (!why.empty()) {
        return ::testing::AssertionFailure()
               << "flat table (" << (table != nullptr ? "reused" : "fresh")
               << ", line ends " << unit::escaped(end.end) << ", rule "
               << end.rule << ") of " << unit::escaped(text) << ": " << why;
      }
    }
  }
  ++turn;
  return ::testing::AssertionSuccess();
}

// A whole program against the reference: scanned into empty tables, into
// tables that held another program, and into tables that held it already;
// and as a text into the flat table.
::testing::AssertionResult programAgreesWithReference(
    const std::vector<std::string>& lines) {
  ::testing::AssertionResult flat = flatTableAgrees(lines);
  if (!flat) return flat;
  const expectedScan expected = referenceScan(lines);
  ::testing::AssertionResult fresh =
      scanAgrees(lines, expected, {}, {}, {}, "empty tables");
  if (!fresh) return fresh;
  ::testing::AssertionResult stale =
      scanAgrees(lines, expected, staleTokens(), staleCategories(),
                 staleSpans(), "stale tables");
  if (!stale) return stale;
  return scanAgrees(lines, expected, expected.tokens, expected.categories,
                    expected.spans, "tables of the same program");
}

// One line against the reference: both forms of tokenizeLine into vectors
// that hold stale tokens, classifyTokens with its notices, and scanProgram
// on the line as a program of its own.
::testing::AssertionResult agreesWithReference(const std::string& line) {
  const std::vector<std::string> expected = reference::tokens(line.c_str());

  std::vector<std::string> fromString = {"stale"};
  std::vector<std::string> fromChars = {"stale", "too", std::string(50, 'x')};
  const auto tokenizing = outputOf([&] {
    tokenizeLine(line, fromString);
    tokenizeLine(line.c_str(), fromChars);
  });
  if (!tokenizing.first.empty()) {
    return ::testing::AssertionFailure()
           << "tokenizeLine wrote " << unit::escaped(tokenizing.first)
           << " for line " << unit::escaped(line);
  }
  const std::vector<tokenCategory> none;
  if (fromString != expected) {
    return ::testing::AssertionFailure()
           << "string form of tokenizeLine, line " << unit::escaped(line) << ":"
           << unit::sideBySide({"tokenizeLine", fromString, none},
                               {"reference", expected, none});
  }
  if (fromChars != expected) {
    return ::testing::AssertionFailure()
           << "character form of tokenizeLine, line " << unit::escaped(line)
           << ":"
           << unit::sideBySide({"tokenizeLine", fromChars, none},
                               {"reference", expected, none});
  }

  std::vector<tokenCategory> categories = {COMMA, UNKNOWN, KEYWORD};
  const std::string notices =
      outputOf([&] { classifyTokens(fromString, categories); }).first;
  if (categories.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "classifyTokens gave " << categories.size() << " categories for "
           << expected.size() << " tokens of line " << unit::escaped(line);
  }
  std::string expectedNotices;
  std::vector<tokenCategory> wanted;
  for (const std::string& token : expected) {
    wanted.push_back(reference::categoryOf(token));
    if (wanted.back() == UNKNOWN) {
      expectedNotices += expectedOutput::notice(token);
    }
  }
  if (categories != wanted) {
    return ::testing::AssertionFailure()
           << "classifyTokens on the tokens of line " << unit::escaped(line)
           << ":"
           << unit::sideBySide({"classifyTokens", fromString, categories},
                               {"reference", expected, wanted});
  }
  if (notices != expectedNotices) {
    return ::testing::AssertionFailure()
           << "notices for line " << unit::escaped(line) << ": got "
           << unit::escaped(notices) << ", expected "
           << unit::escaped(expectedNotices);
  }

  const std::vector<std::string> program = {line};
  const expectedScan scan = referenceScan(program);
  ::testing::AssertionResult fresh =
      scanAgrees(program, scan, {}, {}, {}, "empty tables");
  if (!fresh) return fresh;
  return scanAgrees(program, scan, {{"stale", std::string(30, 's')}},
                    {{COMMA}, {UNKNOWN}}, {{{3, 1}, {5, 2}}, {}},
                    "stale tables");
}

TEST(DifferentialAgainstReference, RandomCharacterLines) {
  std::mt19937 rng(kSeed);
  for (int k = 0; k < kLines; ++k) {
    const std::string line = randomLine(rng);
    ASSERT_TRUE(agreesWithReference(line)) << "random line number " << k;
  }
}

TEST(DifferentialAgainstReference, RandomPhraseLines) {
  std::mt19937 rng(kSeed + 1);
  for (int k = 0; k < kLines / 3; ++k) {
    const std::string line = randomPhraseLine(rng);
    ASSERT_TRUE(agreesWithReference(line)) << "random line number " << k;
  }
}

// Every line of up to two characters over the alphabet, so that each pair
// of a current and a next character is met at least once.
TEST(DifferentialAgainstReference, AllPairsOfCharacters) {
  for (const char a : kAlphabet) {
    ASSERT_TRUE(agreesWithReference(std::string(1, a)));
    for (const char b : kAlphabet) {
      std::string line;
      line += a;
      line += b;
      ASSERT_TRUE(agreesWithReference(line));
      ASSERT_TRUE(agreesWithReference("x" + line + "y"));
    }
  }
}

TEST(DifferentialAgainstReference, EveryPairOfBytes) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string line = {static_cast<char>(first),
                                static_cast<char>(second)};
      ASSERT_TRUE(agreesWithReference(line));
    }
  }
}

TEST(DifferentialAgainstReference, EveryShortLineOverSpecialCharacters) {
  // One member of each class the spacing rules and predicates tell apart.
  const std::string alphabet =
      std::string("aZ09.=/&|<>!(){},:;+-*%\"_[ \t\r\v\f\x01\x7F\x80\xFF") +
      std::string(1, '\0');
  std::string line;
  for (const char a : alphabet) {
    for (const char b : alphabet) {
      for (const char c : alphabet) {
        for (const char d : {'\0', 'x', '"', '=', ' '}) {
          line = {a, b, c, d};
          ASSERT_TRUE(agreesWithReference(line));
        }
      }
    }
  }
}

// Long lines of every length and token count up to a few hundred, around
// any size at which an implementation might switch from a fixed buffer to
// a growing one or from bytes to words: many tokens, long tokens, literals
// open and closed.
TEST(DifferentialAgainstReference, LinesOfManyLengthsAndTokenCounts) {
  const std::vector<std::string> pieces = {"x",  "x ",    ";",  "ab1 ",
                                           "\"", "\" \"", "==", "\t",
                                           "_",  "\xE9",  "7.", "a\t"};
  for (const std::string& piece : pieces) {
    std::string line;
    for (std::size_t n = 1; n <= 700; ++n) {
      line += piece;
      ASSERT_TRUE(agreesWithReference(line)) << n << " times " << piece;
      ASSERT_TRUE(agreesWithReference("\"" + line)) << n << " times " << piece;
    }
  }
}

// A word or a literal body of every length up to 40 bytes, at every offset
// from the start of the line and followed by every kind of byte, so that
// every place of its end in an 8-byte word, and the end of the line close
// after it, are met.
TEST(DifferentialAgainstReference, RunsEndingAtEveryPlace) {
  const std::vector<std::string> bodies = {"abcdefghij", "0123456789",
                                           "a1b2.c3d4e", "x y z\tw v "};
  const std::string enders =
      std::string("=\" .;_\xE9\t") + std::string(1, '\0');
  for (const std::string& body : bodies) {
    for (std::size_t offset = 0; offset < 9; ++offset) {
      for (std::size_t length = 1; length <= 40; ++length) {
        std::string run;
        while (run.size() < length) run += body;
        run.resize(length);
        for (const char ender : enders) {
          const std::string start(offset, ' ');
          ASSERT_TRUE(agreesWithReference(start + run + ender + "q"));
          ASSERT_TRUE(agreesWithReference(start + run + ender));
          ASSERT_TRUE(agreesWithReference(start + "\"" + run + ender + "\"q"));
        }
      }
    }
  }
}

// Whole programs of random lines, each scanned into empty tables, into the
// tables of another program and into its own.
TEST(DifferentialAgainstReference, RandomProgramsIntoTablesOfOtherPrograms) {
  std::mt19937 rng(kSeed + 2);
  std::uniform_int_distribution<std::size_t> lineCount(0, 60);
  std::uniform_int_distribution<int> kind(0, 2);
  for (int k = 0; k < 2000; ++k) {
    std::vector<std::string> lines(lineCount(rng));
    for (std::string& line : lines) {
      line = kind(rng) == 0 ? randomLine(rng, 40) : randomPhraseLine(rng, 12);
    }
    ASSERT_TRUE(programAgreesWithReference(lines)) << "random program " << k;
  }
}

// One table pair scanned again and again with different programs, as the
// console program scans its second program into the tables of its first:
// each scan must give what a scan into empty tables gives.
TEST(DifferentialAgainstReference, TablesScannedAgainWithOtherPrograms) {
  std::mt19937 rng(kSeed + 3);
  std::uniform_int_distribution<std::size_t> lineCount(0, 30);
  tokenTable tokens, spannedTokens;
  categoryTable categories, spannedCategories;
  spanTable spans;
  for (int k = 0; k < 3000; ++k) {
    std::vector<std::string> lines(lineCount(rng));
    for (std::string& line : lines) line = randomPhraseLine(rng, 12);
    const expectedScan expected = referenceScan(lines);
    const std::string notices =
        outputOf([&] { scanProgram(lines, tokens, categories); }).first;
    ASSERT_EQ(tokens, expected.tokens) << "program " << k;
    ASSERT_EQ(categories, expected.categories) << "program " << k;
    ASSERT_EQ(notices, expected.notices) << "program " << k;
    const std::string spannedNotices =
        outputOf([&] {
          scanProgram(lines, spannedTokens, spannedCategories, spans);
        }).first;
    ASSERT_EQ(spannedTokens, expected.tokens) << "program " << k;
    ASSERT_EQ(spannedCategories, expected.categories) << "program " << k;
    ASSERT_EQ(spannedNotices, expected.notices) << "program " << k;
    ASSERT_EQ(spans.size(), lines.size()) << "program " << k;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(unit::spansText(spans[i]), unit::spansText(expected.spans[i]))
          << "program " << k << ", line " << unit::escaped(lines[i]);
    }
  }
}

// Lines of many more tokens than any scanner keeps at hand at once, with
// unrecognised tokens and literals at every place among them, as one
// program.
TEST(DifferentialAgainstReference, ProgramOfLongLines) {
  std::mt19937 rng(kSeed + 4);
  std::vector<std::string> lines;
  for (const std::size_t tokens : {255u, 256u, 257u, 511u, 512u, 513u, 2000u}) {
    std::string line;
    for (std::size_t k = 0; k < tokens; ++k) {
      line += randomPhraseLine(rng, 1);
      line += ' ';
    }
    lines.push_back(line);
    lines.push_back(std::string(tokens, ';'));
    lines.push_back(std::string(tokens, '_') + "\"open");
  }
  ASSERT_TRUE(programAgreesWithReference(lines));
}

// Pieces that the scanner handles specially: literals closed, open and
// empty, white space inside them, a byte that joins a quote into its
// token, a NUL, pairs that stay one token.
const std::vector<std::string>& seamPieces() {
  static const std::vector<std::string> pieces = {
      "\"a b\"", "_\"x y",    "\"open", std::string("a\0b\"", 4),
      "==",      "<=",        "x.y",    "\t\t",
      "\"",      "ab\"cd\"q", "\"\t\"", "&&||",
      "_\"",     "1.2.3",     "\"a ",   "\"b\t"};
  return pieces;
}

// Each piece at every place around the first two 64-byte block
// boundaries of the scanner's buffer, inside a line, at its end (so that
// its line's NUL, which closes an open literal, falls on every byte of a
// block too) and as the start of the second line of a program.
TEST(DifferentialAgainstReference, OddCasesAcrossBlockBoundaries) {
  for (const std::string& piece : seamPieces()) {
    for (std::size_t lead = 50; lead <= 140; ++lead) {
      std::string filler;
      while (filler.size() < lead) filler += "ab=1 ";
      filler.resize(lead);
      ASSERT_TRUE(agreesWithReference(filler + piece + "z;"))
          << "lead " << lead << ", piece " << unit::escaped(piece);
      ASSERT_TRUE(programAgreesWithReference({filler + piece, "x"}))
          << "lead " << lead << ", piece " << unit::escaped(piece);
      ASSERT_TRUE(
          programAgreesWithReference({filler, piece + "z", "\"tail", piece}))
          << "lead " << lead << ", piece " << unit::escaped(piece);
    }
  }
}

// String literals of every size around the 8 bytes the scanner classifies
// in one word, closed and left open by their line, with a blank and a tab
// in them, each at every place across a 64-byte block boundary: in a line
// and followed at once by a token, at the line's end, and in a program,
// whose lines the flat scan takes in one walk.
TEST(DifferentialAgainstReference, StringLiteralsOfEverySizeAcrossABlockSeam) {
  const std::string body = "a b\tcdefghij";
  for (std::size_t size = 1; size <= 11; ++size) {
    const std::string open = "\"" + body.substr(0, size - 1);
    const std::string closed =
        size >= 2 ? "\"" + body.substr(0, size - 2) + "\"" : std::string();
    for (std::size_t lead = 52; lead <= 66; ++lead) {
      std::string filler;
      while (filler.size() < lead) filler += "x=1; ";
      filler.resize(lead);
      if (!closed.empty()) {
        ASSERT_TRUE(agreesWithReference(filler + closed + "y;"))
            << "lead " << lead << ", " << unit::escaped(closed);
        ASSERT_TRUE(programAgreesWithReference({filler + closed, closed}))
            << "lead " << lead << ", " << unit::escaped(closed);
      }
      ASSERT_TRUE(agreesWithReference(filler + open))
          << "lead " << lead << ", " << unit::escaped(open);
      ASSERT_TRUE(programAgreesWithReference({filler + open, open, "z"}))
          << "lead " << lead << ", " << unit::escaped(open);
    }
  }
}

// Runs of ordinary lines of one length each (empty ones too), so that the
// line ends fall on every bit of a block and lines start on a block's first
// byte, with or without one odd line among them: the flat scan counts each
// line's first token from the start bits of the whole buffer when no line
// in it is odd, and goes line by line when one is.
TEST(DifferentialAgainstReference, LineStartsOfOrdinaryAndOddRuns) {
  const std::string odd[] = {"", std::string("a\0b", 3), "_\"x y\"", "\"open"};
  for (std::size_t length = 0; length <= 70; ++length) {
    std::string line;
    while (line.size() < length) line += "ab=1; ";
    line.resize(length);
    for (const std::string& piece : odd) {
      for (const std::size_t at : {std::size_t{0}, std::size_t{5}}) {
        std::vector<std::string> lines(12, line);
        if (!piece.empty()) lines[at] = piece;
        ASSERT_TRUE(programAgreesWithReference(lines))
            << "length " << length << ", odd line " << unit::escaped(piece)
            << " at " << at;
      }
    }
  }
}

// Programs of about the size of the scanner's buffer (kBufferBytes of lines
// and their ends), each with its line ends placed otherwise, so that the odd
// lines fall at the end of one buffer and the start of the next.
TEST(DifferentialAgainstReference, OddLinesAcrossTheBufferRefill) {
  constexpr std::size_t kBuffer = lexer_internal::kBufferBytes;
  std::string filler;
  while (filler.size() < 127) filler += "x=1; y = \"s t\" ;_z ";
  filler.resize(127);  // 128 bytes with its line end
  for (std::size_t shift = 0; shift < 80; shift += 3) {
    std::vector<std::string> lines(kBuffer / 128 - 2, filler);
    lines.front().resize(127 - shift);
    for (const std::string& piece : seamPieces()) {
      lines.push_back(piece + "end");
      lines.push_back(filler.substr(0, 60));
    }
    ASSERT_TRUE(programAgreesWithReference(lines)) << "shift " << shift;
  }
}

// A program that fills the scanner's buffer to its last byte, its last
// token short or just too long to be copied at a fixed size, and a line
// after it in the next buffer: the copy reads no further than the padding.
TEST(DifferentialAgainstReference, ShortTokensAtTheEndOfAFullBuffer) {
  constexpr std::size_t kBuffer = lexer_internal::kBufferBytes;
  const std::size_t lastSizes[] = {1, 2, 8, 14, 15, 16, 17};
  for (const std::size_t last : lastSizes) {
    std::vector<std::string> lines(kBuffer / 64 - 1, std::string(63, 'x'));
    lines.push_back(std::string(62 - last, ';') + " " + std::string(last, 'y'));
    lines.push_back("z");
    ASSERT_TRUE(programAgreesWithReference(lines)) << "last token " << last;
  }
}

// Lines of about the buffer's size: the longest that fits, and the ones
// longer than it, which are scanned on their own.
TEST(DifferentialAgainstReference, LinesOfTheBufferSize) {
  constexpr std::size_t kBuffer = lexer_internal::kBufferBytes;
  for (const std::string& end : {std::string("_\"a b"), std::string("\"q")}) {
    for (std::size_t size = kBuffer - 3; size <= kBuffer + 1; ++size) {
      std::string line;
      while (line.size() < size) line += "if(a<=b) \"x\ty\" c_\"d ";
      line.resize(size - end.size());
      line += end;
      ASSERT_TRUE(agreesWithReference(line)) << "size " << size;
      ASSERT_TRUE(programAgreesWithReference({"x", line, "y"}))
          << "size " << size;
    }
  }
}

}  // namespace
