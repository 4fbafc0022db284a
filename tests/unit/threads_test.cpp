// SPDX-License-Identifier: MIT
// threads_test.cpp - calls on separate tables in separate threads at once
// give the tables they give alone, and their notices, which all go to
// std::cout, arrive whole in number and bytes (their lines may interleave).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "lexer/lexer.h"
#include "tests/support/stream_capture.h"

namespace {

// A stream buffer that several threads may write at once.
class LockedBuffer : public std::streambuf {
 public:
  // Gives a copy made under the lock, so the caller's string does not change with later writes.
  std::string text() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 protected:
  // No put area is ever set, so single characters arrive here and blocks in xsputn, and every
  // write passes through the mutex.
  int_type overflow(int_type ch) override {
    // An eof argument carries no character to store; 0 is returned because it differs from eof,
    // which would report failure.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return 0;
    const std::lock_guard<std::mutex> lock(mutex_);
    text_.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  // Appends the whole block under one lock, so threads can interleave between blocks but not
  // inside one.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

struct tables {
  std::vector<std::vector<std::string>> tokens;
  std::vector<std::vector<tokenCategory>> categories;
  std::vector<std::vector<tokenSpan>> spans;
  std::vector<std::string> lineTokens;
  std::vector<tokenCategory> lineCategories;

  bool operator==(const tables& other) const {
    // Spans are compared field by field; std::equal with both end iterators also gives false when
    // the lengths differ.
    const auto sameSpans = [](const std::vector<std::vector<tokenSpan>>& a,
                              const std::vector<std::vector<tokenSpan>>& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                        [](const auto& x, const auto& y) {
                          return std::equal(
                              x.begin(), x.end(), y.begin(), y.end(),
                              [](const tokenSpan& p, const tokenSpan& q) {
                                return p.column == q.column &&
                                       p.length == q.length;
                              });
                        });
    };
    return tokens == other.tokens && categories == other.categories &&
           sameSpans(spans, other.spans) && lineTokens == other.lineTokens &&
           lineCategories == other.lineCategories;
  }
};

// Each thread's own program: short lines that fill the scanner's buffer
// many times, a line longer than it, and unrecognised tokens of its own.
std::vector<std::string> programOf(std::size_t thread) {
  std::vector<std::string> lines;
  std::string mark = "_";
  mark += std::to_string(thread);
  for (std::size_t k = 0; k < 4000; ++k) {
    std::string line = "x";
    line += std::to_string(k);
    line += " = \"s t\" + ";
    line += std::to_string(thread);
    line += ';';
    if (k % 500 == 0) {
      line += ' ';
      line += mark;
      line += " @";
    }
    lines.push_back(line);
  }
  // The 13-byte piece is repeated until 204,800 bytes are reached: 15,754 copies, 204,802 bytes.
  // Its last blank keeps the mark apart from the semicolon.
  std::string longLine;
  while (longLine.size() < (200u << 10)) longLine += "if (a<=b) c; ";
  longLine += mark;
  lines.push_back(longLine);
  return lines;
}

// The last line, the long one, also goes through the single-line calls; classifyTokens reads the
// tokens that tokenizeLine has just stored, so their order matters.
void analyse(const std::vector<std::string>& program, tables& t) {
  scanProgram(program, t.tokens, t.categories);
  scanProgram(program, t.tokens, t.categories, t.spans);
  tokenizeLine(program.back(), t.lineTokens);
  classifyTokens(t.lineTokens, t.lineCategories);
}

TEST(Threads, SeparateTablesInSeparateThreadsAtOnce) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "this build has no threads";
#endif
  constexpr std::size_t kThreads = 8;
  constexpr int kRounds = 3;
  std::vector<std::vector<std::string>> programs;
  std::vector<tables> alone(kThreads);
  LockedBuffer aloneOut;
  {
    const testSupport::StreamRedirect redirect(std::cout, aloneOut);
    for (std::size_t t = 0; t < kThreads; ++t) {
      programs.push_back(programOf(t));
      analyse(programs[t], alone[t]);
    }
  }
  // Sized before any thread starts, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<tables> together(kThreads);
  LockedBuffer togetherOut;
  {
    const testSupport::StreamRedirect redirect(std::cout, togetherOut);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop goes on changing it; the rest is shared by
      // reference, and programs is only read.
      threads.emplace_back([&, t] {
        for (int round = 0; round < kRounds; ++round) {
          analyse(programs[t], together[t]);
        }
      });
    }
    // Joining inside the block ends all writing before the redirect goes out of scope; destroying
    // a thread that is still joinable would call std::terminate.
    for (std::thread& thread : threads) thread.join();
  }
  for (std::size_t t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(together[t] == alone[t]) << "thread " << t;
  }
  // The same bytes, each notice kRounds times, in whatever order.
  std::string expected;
  // Each program was analysed once alone but kRounds times in its thread, so the expected output
  // is three copies.
  for (int round = 0; round < kRounds; ++round) expected += aloneOut.text();
  std::string got = togetherOut.text();
  EXPECT_EQ(std::count(got.begin(), got.end(), '['),
            std::count(expected.begin(), expected.end(), '['));
  // Sorting leaves only how often each byte occurs, so interleaving cannot matter, while a lost or
  // doubled byte still shows.
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_TRUE(got == expected);
}

}  // namespace
