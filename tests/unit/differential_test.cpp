// differential_test.cpp - the library against the plain reference lexer on
// a few hundred thousand random short lines.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "test_support.h"
#include "tests/support/reference_lexer.h"

namespace {

// Every character that some spacing rule, literal rule or class boundary
// names, a few of no class, every kind of white space, high bytes and NUL.
// Letters and digits are repeated so that identifiers, keywords and numbers
// come up often.
const std::string kAlphabet = std::string("aaxXZ19ifw.=/&|<>!\"_[#'~") +
                              " \t\r\v\f\n,:;+-*%(){}" + "\x80\xE9" +
                              std::string(1, '\0');

constexpr std::uint32_t kSeed = 20240611u;
constexpr int kLines = 300000;
constexpr std::size_t kMaxLength = 14;

std::string randomLine(std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> length(0, kMaxLength);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string line;
  const std::size_t n = length(rng);
  for (std::size_t k = 0; k < n; ++k) line += kAlphabet[pick(rng)];
  return line;
}

// Keywords and whole operators spliced into random text, so that exact
// matches are not left to chance.
std::string randomPhraseLine(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "display", "read",  "return", "if", "else", "while", "function", "==",
      "<=",      ">=",    "&&",     "||", "//",   "!=",    "3.14",     ".5",
      "\"a b\"", "\"",    " ",      "\t", "_",    "x1",    ";",        "\xE9"};
  std::uniform_int_distribution<std::size_t> count(0, 5);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::string line;
  const std::size_t n = count(rng);
  for (std::size_t k = 0; k < n; ++k) line += kPieces[pick(rng)];
  return line;
}

::testing::AssertionResult agreesWithReference(const std::string& line) {
  const std::vector<std::string> expected = reference::tokens(line.c_str());

  std::vector<std::string> fromString = {"stale"};
  std::vector<std::string> fromChars = {"stale", "too"};
  {
    unit::StreamCapture out(std::cout);
    tokenizeLine(line, fromString);
    tokenizeLine(line.c_str(), fromChars);
    if (!out.text().empty()) {
      return ::testing::AssertionFailure()
             << "tokenizeLine wrote " << unit::escaped(out.text())
             << " for line " << unit::escaped(line);
    }
  }
  if (fromString != expected) {
    return ::testing::AssertionFailure()
           << "string form of tokenizeLine, line " << unit::escaped(line)
           << ": got " << unit::escaped(fromString) << ", reference "
           << unit::escaped(expected);
  }
  if (fromChars != expected) {
    return ::testing::AssertionFailure()
           << "character form of tokenizeLine, line " << unit::escaped(line)
           << ": got " << unit::escaped(fromChars) << ", reference "
           << unit::escaped(expected);
  }

  std::vector<tokenCategory> categories = {COMMA};
  std::string notices;
  {
    unit::StreamCapture out(std::cout);
    classifyTokens(expected, categories);
    notices = out.text();
  }
  if (categories.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "classifyTokens gave " << categories.size() << " categories for "
           << expected.size() << " tokens of line " << unit::escaped(line);
  }
  std::string expectedNotices;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const tokenCategory want = reference::categoryOf(expected[k]);
    if (categories[k] != want) {
      return ::testing::AssertionFailure()
             << "token " << k << " " << unit::escaped(expected[k])
             << " of line " << unit::escaped(line) << ": category "
             << static_cast<int>(categories[k]) << ", reference "
             << static_cast<int>(want);
    }
    if (want == UNKNOWN) expectedNotices += "\n[" + expected[k] + "]\n";
  }
  if (notices != expectedNotices) {
    return ::testing::AssertionFailure()
           << "notices for line " << unit::escaped(line) << ": got "
           << unit::escaped(notices) << ", expected "
           << unit::escaped(expectedNotices);
  }
  return ::testing::AssertionSuccess();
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

}  // namespace
