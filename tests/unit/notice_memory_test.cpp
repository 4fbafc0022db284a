// SPDX-License-Identifier: MIT
// notice_memory_test.cpp - the notice of a huge unrecognised token is
// written from the token itself: no block as large as the token is
// allocated for it, by classifyTokens or by scanProgram beyond the token's
// own string. A program of its own, since it replaces operator new to see
// the size of every allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "tests/support/stream_capture.h"

namespace {

// Allocations of at least this many bytes are counted while it is not 0.
std::atomic<std::size_t> countFrom{0};
std::atomic<int> largeAllocations{0};

}  // namespace

// The replacements take their memory from malloc and give it back to free,
// which GCC takes for a mismatch where it sees both.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  const std::size_t from = countFrom.load();
  if (from != 0 && size >= from) ++largeAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Keeps the shape of what is written, each run of "_" as "<n>", and the
// offset of every flush, without holding a copy of a long run.
class ShapeBuffer : public std::streambuf {
 public:
  std::string shape;
  std::vector<std::size_t> flushes;
  std::size_t written = 0;

 protected:
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      put(traits_type::to_char_type(ch));
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize k = 0; k < n; ++k) put(s[k]);
    return n;
  }
  int sync() override {
    endRun();
    flushes.push_back(written);
    return 0;
  }

 private:
  void put(char c) {
    ++written;
    if (c == '_') {
      ++run_;
      return;
    }
    endRun();
    shape += c;
  }
  void endRun() {
    if (run_ != 0) {
      shape += '<';
      shape += std::to_string(run_);
      shape += '>';
    }
    run_ = 0;
  }
  std::size_t run_ = 0;
};

constexpr std::size_t kTokenBytes = std::size_t{8} << 20;

struct counting {
  counting() {
    largeAllocations = 0;
    countFrom = kTokenBytes;
  }
  ~counting() { countFrom = 0; }
};

TEST(NoticeMemory, HugeUnrecognisedTokenIsNotCopied) {
  const std::string token(kTokenBytes, '_');
  std::string shape = "\n[<";
  shape += std::to_string(kTokenBytes);
  shape += ">]\n";
  const std::vector<std::size_t> flushes = {1, kTokenBytes + 4};
  {
    ShapeBuffer out;
    testSupport::StreamRedirect redirect(std::cout, out);
    const std::vector<std::string> tokens = {token};
    std::vector<tokenCategory> categories;
    categories.reserve(1);
    const counting scope;
    classifyTokens(tokens, categories);
    EXPECT_EQ(largeAllocations, 0) << "classifyTokens";
    EXPECT_EQ(out.shape, shape);
    EXPECT_EQ(out.flushes, flushes);
  }
  {
    ShapeBuffer out;
    testSupport::StreamRedirect redirect(std::cout, out);
    const std::vector<std::string> lines = {token};
    std::vector<std::vector<std::string>> tokenTable;
    std::vector<std::vector<tokenCategory>> categoryTable;
    const counting scope;
    scanProgram(lines, tokenTable, categoryTable);
    EXPECT_EQ(largeAllocations, 1) << "scanProgram: the token's string alone";
    EXPECT_EQ(out.shape, shape);
    EXPECT_EQ(out.flushes, flushes);
    ASSERT_EQ(tokenTable.size(), 1u);
    EXPECT_EQ(tokenTable[0], std::vector<std::string>{token});
  }
}

}  // namespace
