// SPDX-License-Identifier: MIT
// notice_memory_test.cpp - the notice of a huge unrecognised token is
// written from the token itself: no block as large as the token is
// allocated for it, by classifyTokens or by scanProgram beyond the token's
// own string. And the tables cost what lexer.h says, per token and per
// line, with no more than the scanner's buffer beside them while the scan
// runs. A program of its own, since it replaces operator new to see the
// size of every allocation; skipped where the library's allocations do not
// reach that operator new (a DLL's go to its own).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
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

// The bytes asked for and not yet given back, and the most of them since
// the peak was last reset. Each block keeps its size in a header.
constexpr std::size_t kHeader = alignof(std::max_align_t);
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

}  // namespace

// The replacements take their memory from malloc and give it back to free,
// which GCC takes for a mismatch where it sees both.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  const std::size_t from = countFrom.load();
  if (from != 0 && size >= from) ++largeAllocations;
  void* block = std::malloc(kHeader + size);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t live = liveBytes += size;
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + kHeader;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  char* const block = static_cast<char*>(p) - kHeader;
  liveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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
    const std::vector<std::string> lines = {token};
    std::vector<std::vector<std::string>> tokenTable;
    std::vector<std::vector<tokenCategory>> categoryTable;
    const counting scope;
    scanProgram(lines, tokenTable, categoryTable);
    if (largeAllocations == 0) {
      // Not even the token's own string: the library allocates through an
      // operator new of its own, as a DLL does.
      GTEST_SKIP() << "the library's allocations are not seen from here";
    }
    EXPECT_EQ(largeAllocations, 1) << "scanProgram: the token's string alone";
    EXPECT_EQ(out.shape, shape);
    EXPECT_EQ(out.flushes, flushes);
    ASSERT_EQ(tokenTable.size(), 1u);
    EXPECT_EQ(tokenTable[0], std::vector<std::string>{token});
  }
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
}

// What one scan adds to what is allocated, in the end and at its peak.
struct scanCost {
  std::size_t kept;
  std::size_t peak;
};

template <typename Scan>
scanCost costOf(Scan scan) {
  const std::size_t before = liveBytes.load();
  peakBytes = before;
  scan();
  return {liveBytes.load() - before, peakBytes.load() - before};
}

// The most the scanner holds beside the tables while it runs: its buffer
// of 128 KiB and 16 bytes, and three bit planes of a word per 64 bytes.
constexpr std::size_t kScanRoom = (std::size_t{128} << 10) + 16 + (48u << 10);

using TokenTable = std::vector<std::vector<std::string>>;
using CategoryTable = std::vector<std::vector<tokenCategory>>;
using SpanTable = std::vector<std::vector<tokenSpan>>;

// A line of a million `;`, longer than the scanner's buffer, and as many
// lines of one short token or none, which fill it again and again: per
// token a string and a category (and a span), per line a vector in each
// table, each vector one block of exactly its size, and nothing else kept.
TEST(TableMemory, EachTokenAndEachLineCostWhatTheHeaderSays) {
  constexpr std::size_t kCount = std::size_t{1} << 20;
  constexpr std::size_t kToken = sizeof(std::string) + sizeof(tokenCategory);
  constexpr std::size_t kLine =
      sizeof(std::vector<std::string>) + sizeof(std::vector<tokenCategory>);
  const std::vector<std::string> longLine = {std::string(kCount, ';')};
  std::vector<std::string> shortLines;
  shortLines.reserve(kCount);
  for (std::size_t k = 0; k < kCount; ++k) {
    shortLines.emplace_back(k % 2 == 0 ? 1 : 0, 'x');
  }
  {
    const testSupport::StreamCapture capture(std::cout);
    TokenTable tokens;
    CategoryTable categories;
    const scanCost cost =
        costOf([&] { scanProgram(longLine, tokens, categories); });
    if (cost.kept == 0) {
      GTEST_SKIP() << "the library's allocations are not seen from here";
    }
    EXPECT_EQ(cost.kept, kCount * kToken + kLine);
    EXPECT_LE(cost.peak, cost.kept + kScanRoom);
    std::printf("a line of %zu tokens: %zu bytes kept, %zu at the peak\n",
                kCount, cost.kept, cost.peak);
  }
  {
    const testSupport::StreamCapture capture(std::cout);
    TokenTable tokens;
    CategoryTable categories;
    SpanTable spans;
    const scanCost cost =
        costOf([&] { scanProgram(longLine, tokens, categories, spans); });
    EXPECT_EQ(cost.kept, kCount * (kToken + sizeof(tokenSpan)) + kLine +
                             sizeof(std::vector<tokenSpan>));
    EXPECT_LE(cost.peak, cost.kept + kScanRoom);
  }
  {
    const testSupport::StreamCapture capture(std::cout);
    TokenTable tokens;
    CategoryTable categories;
    const scanCost cost =
        costOf([&] { scanProgram(shortLines, tokens, categories); });
    EXPECT_EQ(cost.kept, kCount * kLine + kCount / 2 * kToken);
    EXPECT_LE(cost.peak, cost.kept + kScanRoom);
    std::printf("%zu lines, half of one token: %zu bytes kept, %zu at the peak\n",
                kCount, cost.kept, cost.peak);
  }
}

}  // namespace
