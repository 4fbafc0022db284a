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

// A buffer that takes `room` bytes and fails every write after them.
class FullBuffer : public std::streambuf {
 public:
  explicit FullBuffer(std::size_t room) : room_(room) {}
  std::string accepted;

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return 0;
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto count = static_cast<std::size_t>(n);
    if (accepted.size() + count > room_) return 0;
    accepted.append(s, count);
    return n;
  }

 private:
  std::size_t room_;
};

// std::cout throwing std::ios::failure on badbit for as long as it lives,
// into a buffer of its own.
class ThrowingCout {
 public:
  explicit ThrowingCout(std::streambuf& buffer) : redirect_(std::cout, buffer) {
    std::cout.exceptions(std::ios::badbit);
  }
  ~ThrowingCout() {
    std::cout.exceptions(std::ios::goodbit);
    redirect_.restore();
  }
  ThrowingCout(const ThrowingCout&) = delete;
  ThrowingCout& operator=(const ThrowingCout&) = delete;

 private:
  unit::StreamRedirect redirect_;
};

// A write that throws (here std::ios::failure from a std::cout whose
// exceptions() holds badbit) goes on to the caller, and the tables it was
// filling are left empty, not half filled, whichever notice throws: the
// first, or one after others were written. The report keeps the lines
// written before the one that failed.
TEST_F(CoutState, ThrowingWriteLeavesTheTablesEmpty) {
  const std::vector<std::string> program = {"_a x", "y = 1;", "@ z", "w"};
  const std::string firstNotice = "\n[_a]\n";
  for (const std::size_t room : {std::size_t{0}, firstNotice.size()}) {
    SCOPED_TRACE(testing::Message() << "room for " << room << " bytes");
    {
      FullBuffer full(room);
      const ThrowingCout throwing(full);
      std::vector<std::vector<std::string>> tokens = kTokens;
      std::vector<std::vector<tokenCategory>> categories = kCategories;
      EXPECT_THROW(scanProgram(program, tokens, categories),
                   std::ios::failure);
      EXPECT_TRUE(tokens.empty());
      EXPECT_TRUE(categories.empty());
      EXPECT_EQ(full.accepted, firstNotice.substr(0, room));
    }
    {
      FullBuffer full(room);
      const ThrowingCout throwing(full);
      std::vector<std::vector<std::string>> tokens = kTokens;
      std::vector<std::vector<tokenCategory>> categories = kCategories;
      std::vector<std::vector<tokenSpan>> spans = {{{0, 1}}, {}};
      EXPECT_THROW(scanProgram(program, tokens, categories, spans),
                   std::ios::failure);
      EXPECT_TRUE(tokens.empty());
      EXPECT_TRUE(categories.empty());
      EXPECT_TRUE(spans.empty());
    }
    {
      FullBuffer full(room);
      const ThrowingCout throwing(full);
      std::vector<tokenCategory> categories = kCategories[0];
      EXPECT_THROW(classifyTokens({"x", "_a", "=", "@"}, categories),
                   std::ios::failure);
      EXPECT_TRUE(categories.empty());
    }
  }
  const std::string firstLine = "\n";
  FullBuffer full(firstLine.size());
  const ThrowingCout throwing(full);
  EXPECT_THROW(printLexicalInfo(kTokens, kCategories), std::ios::failure);
  EXPECT_EQ(full.accepted, firstLine);
}

}  // namespace
