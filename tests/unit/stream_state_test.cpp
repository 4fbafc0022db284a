// stream_state_test.cpp - the library's output honours the state of
// std::cout as the stream's own write and flush do: a stream in error gets
// nothing, a buffer that fails turns the stream bad, and a tied stream is
// flushed before each line.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "test_support.h"

namespace {

const std::vector<std::vector<std::string>> kTokens = {{"x", "=", "3", ";"}};
const std::vector<std::vector<tokenCategory>> kCategories = {
    {ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL, SEMICOLON}};

// Restores std::cout's state and tie when a test ends.
class CoutState : public ::testing::Test {
 protected:
  ~CoutState() override {
    std::cout.clear();
    std::cout.tie(previousTie_);
  }

 private:
  std::ostream* previousTie_ = std::cout.tie();
};

// Accepts nothing: every write and every flush fails.
class FailingBuffer : public std::streambuf {
 public:
  int syncs = 0;

 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  int sync() override {
    ++syncs;
    return -1;
  }
};

TEST_F(CoutState, StreamInErrorGetsNothingAndStaysInError) {
  const unit::StreamCapture capture(std::cout);
  std::cout.setstate(std::ios::failbit);
  printLexicalInfo(kTokens, kCategories);
  std::vector<tokenCategory> categoryVect;
  classifyTokens({"_x"}, categoryVect);
  EXPECT_EQ(capture.text(), "");
  EXPECT_TRUE(std::cout.fail());
  EXPECT_EQ(categoryVect, std::vector<tokenCategory>{UNKNOWN});
}

TEST_F(CoutState, FailingBufferTurnsTheStreamBadAfterOneLine) {
  FailingBuffer failing;
  std::streambuf* const previous = std::cout.rdbuf(&failing);
  printLexicalInfo(kTokens, kCategories);
  const bool bad = std::cout.bad();
  std::cout.rdbuf(previous);  // which also clears the state
  EXPECT_TRUE(bad);
  // The first line fails; nothing more is tried on a bad stream.
  EXPECT_LE(failing.syncs, 1);
}

TEST_F(CoutState, TiedStreamIsFlushedBeforeEachLine) {
  std::ostringstream tied;
  std::cout.tie(&tied);
  const unit::StreamCapture capture(std::cout);
  tied << "before";  // pending in the tied stream until it is flushed
  printLexicalInfo({{}}, {{}});
  EXPECT_EQ(tied.str(), "before");
  EXPECT_EQ(capture.text(),
            "\n***************************** Lexical Info of Line 0"
            "***************************** \n");
}

}  // namespace
