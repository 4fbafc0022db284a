// SPDX-License-Identifier: MIT
// stream_state_test.cpp - the library's output honours the state of
// std::cout as the stream's own write and flush do: a stream in error gets
// nothing, a buffer that fails turns the stream bad and nothing more is
// tried, and a tied stream is flushed before each line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "test_support.h"

namespace {

const std::vector<std::vector<std::string>> kTokens = {{"x", "=", "3", ";"}};
const std::vector<std::vector<tokenCategory>> kCategories = {
    {ID_NAME, ASSIGNEMT_OP, NUMERICAL_LITERAL, SEMICOLON}};

// Restores std::cout's tie when a test ends; its buffer and state come
// back with the capture or redirect each test puts under it.
class CoutState : public ::testing::Test {
 protected:
  ~CoutState() override { std::cout.tie(previousTie_); }

 private:
  std::ostream* previousTie_ = std::cout.tie();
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

// A buffer that fails either its writes or its flushes, and counts every
// call the stream makes on it.
class FailingBuffer : public std::streambuf {
 public:
  FailingBuffer(bool writesFail, bool syncsFail)
      : writesFail_(writesFail), syncsFail_(syncsFail) {}

  std::string accepted;  // what the writes that succeeded delivered
  int writes = 0;        // calls of xsputn and overflow
  int syncs = 0;

 protected:
  int_type overflow(int_type ch) override {
    ++writes;
    if (writesFail_) return traits_type::eof();
    accepted.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ++writes;
    if (writesFail_) return 0;
    accepted.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    ++syncs;
    return syncsFail_ ? -1 : 0;
  }

 private:
  bool writesFail_;
  bool syncsFail_;
};

struct FailingCase {
  const char* name;
  bool writesFail;
  bool syncsFail;
  // What the buffer sees of the report before the stream turns bad: the
  // first line, its empty line, is tried and nothing after it.
  const char* accepted;
  int writes;
  int syncs;
};

void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }

const FailingCase kFailingCases[] = {
    // A failed write is not flushed.
    {"WriteFails", true, false, "", 1, 0},
    {"FlushFails", false, true, "\n", 1, 1},
};

class FailingOutput : public CoutState,
                      public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingOutput, StreamTurnsBadAtTheFirstLineAndNothingMoreIsTried) {
  const FailingCase& c = GetParam();
  FailingBuffer failing(c.writesFail, c.syncsFail);
  const unit::StreamRedirect redirect(std::cout, failing);
  printLexicalInfo(kTokens, kCategories);
  std::vector<tokenCategory> categoryVect;
  classifyTokens({"_x"}, categoryVect);  // its notice must not be tried either
  EXPECT_TRUE(std::cout.bad()) << c.name;
  EXPECT_EQ(failing.accepted, c.accepted) << c.name;
  EXPECT_EQ(failing.writes, c.writes) << c.name;
  EXPECT_EQ(failing.syncs, c.syncs) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Buffers, FailingOutput,
                         ::testing::ValuesIn(kFailingCases),
                         [](const ::testing::TestParamInfo<FailingCase>& row) {
                           return std::string(row.param.name);
                         });

// The stream std::cout is tied to. Its buffer keeps what is written to it
// pending until a flush, and records at each flush how many bytes of the
// watched capture had been written by then.
class TiedBuffer : public std::streambuf {
 public:
  explicit TiedBuffer(const unit::StreamCapture& watched) : watched_(watched) {
    setp(area_, area_ + sizeof area_);
  }

  std::string delivered;                  // what the flushes passed on
  std::vector<std::size_t> flushedAt;     // watched bytes before each flush
  std::size_t deliveredAtFirstFlush = 0;  // size of `delivered` then

 protected:
  int sync() override {
    delivered.append(pbase(), pptr());
    setp(area_, area_ + sizeof area_);
    if (flushedAt.empty()) deliveredAtFirstFlush = delivered.size();
    flushedAt.push_back(watched_.text().size());
    return 0;
  }

 private:
  const unit::StreamCapture& watched_;
  char area_[256];
};

// The offset at which each line of text begins.
std::vector<std::size_t> lineStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || text[i - 1] == '\n') starts.push_back(i);
  }
  return starts;
}

TEST_F(CoutState, TiedStreamIsFlushedBeforeEachLine) {
  const unit::StreamCapture capture(std::cout);
  TiedBuffer tiedBuffer(capture);
  std::ostream tied(&tiedBuffer);
  std::cout.tie(&tied);
  tied << "before";  // pending in the tied stream until it is flushed
  ASSERT_EQ(tiedBuffer.delivered, "");

  printLexicalInfo({{}, {"x"}}, {{}, {ID_NAME}});
  std::vector<tokenCategory> categoryVect;
  classifyTokens({"_x"}, categoryVect);

  EXPECT_EQ(capture.text(),
            "\n***************************** Lexical Info of Line 0"
            "***************************** \n"
            "\n***************************** Lexical Info of Line 1"
            "***************************** \n"
            "Token[0]:x\t\tID_NAME\n"
            "\n[_x]\n");
  EXPECT_EQ(tiedBuffer.delivered, "before");
  EXPECT_EQ(tiedBuffer.deliveredAtFirstFlush, 6u)
      << "the first flush of the tied stream must pass on what was pending";
  // Every line starts right after a flush of the tied stream; flushing it
  // once more after a line (as a flush of std::cout itself may) is allowed.
  std::vector<std::size_t> flushedAt = tiedBuffer.flushedAt;
  flushedAt.erase(std::unique(flushedAt.begin(), flushedAt.end()),
                  flushedAt.end());
  const std::vector<std::size_t> starts = lineStarts(capture.text());
  EXPECT_TRUE(std::includes(flushedAt.begin(), flushedAt.end(), starts.begin(),
                            starts.end()))
      << "lines begin at " << ::testing::PrintToString(starts)
      << ", the tied stream was flushed at "
      << ::testing::PrintToString(tiedBuffer.flushedAt);
}

}  // namespace
