// library_bytes_test.cpp - the library in-process on every pair of bytes
// and on every short line over the characters the rules treat specially,
// compared with the plain reference lexer, notices included.
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lexer/lexer.h"
#include "tests/support/reference_lexer.h"

namespace {

class capturedOutput : public testing::Test {
 protected:
  void SetUp() override { saved_ = std::cout.rdbuf(captured_.rdbuf()); }
  void TearDown() override { std::cout.rdbuf(saved_); }

  std::string take() {
    std::string text = captured_.str();
    captured_.str(std::string());
    return text;
  }

  // Tokenizes and classifies `line` and compares everything with the
  // reference; returns false at the first difference, after saying which.
  bool agreesWithReference(const std::string& line) {
    const std::string visible = line.substr(0, line.find('\0'));
    std::vector<std::string> tokenVect = {"stale"};
    tokenizeLine(line, tokenVect);
    std::vector<tokenCategory> categoryVect = {UNKNOWN, KEYWORD};
    classifyTokens(tokenVect, categoryVect);
    const std::string notices = take();

    const std::vector<std::string> expectedTokens = reference::tokens(visible.c_str());
    std::vector<tokenCategory> expectedCategories;
    std::string expectedNotices;
    for (const std::string& token : expectedTokens) {
      expectedCategories.push_back(reference::categoryOf(token));
      if (expectedCategories.back() == UNKNOWN) expectedNotices += "\n[" + token + "]\n";
    }
    if (tokenVect != expectedTokens || categoryVect != expectedCategories ||
        notices != expectedNotices) {
      ADD_FAILURE() << "line of " << line.size() << " bytes disagrees: "
                    << testing::PrintToString(line);
      return false;
    }
    return true;
  }

 private:
  std::ostringstream captured_;
  std::streambuf* saved_ = nullptr;
};

using libraryBytes = capturedOutput;

TEST_F(libraryBytes, EveryPairOfBytesAgreesWithReference) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string line = {static_cast<char>(first), static_cast<char>(second)};
      ASSERT_TRUE(agreesWithReference(line));
    }
  }
}

TEST_F(libraryBytes, EveryShortLineOverSpecialCharactersAgreesWithReference) {
  // One member of each class the spacing rules and predicates tell apart.
  const std::string alphabet = std::string("aZ09.=/&|<>!(){},:;+-*%\"_[ \t\r\v\f\x01\x7F\x80\xFF") +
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
// a growing one: many tokens, long tokens, literals open and closed.
TEST_F(libraryBytes, LinesOfManyLengthsAndTokenCountsAgreeWithReference) {
  const std::vector<std::string> pieces = {"x", "x ", ";", "ab1 ", "\"", "\" \"",
                                           "==", "\t", "_", "\xE9"};
  for (const std::string& piece : pieces) {
    std::string line;
    for (std::size_t n = 1; n <= 700; ++n) {
      line += piece;
      ASSERT_TRUE(agreesWithReference(line)) << n << " times " << piece;
      ASSERT_TRUE(agreesWithReference("\"" + line)) << n << " times " << piece;
    }
  }
}

}  // namespace
