// SPDX-License-Identifier: MIT
// The SIMD planes held to the standard path's, bit for bit: the planes of
// every pair of bytes at every place in a block, of random bytes and of the
// fixtures, across the seams of a vector, of a block and of the buffer;
// then whole scans into the flat table by both paths. Skipped where the
// library has no SIMD planes or the processor no target for them.
//
// With LEXER_TEST_STANDARD_PLANES set in the environment the library's
// scans take the standard path throughout this test program: CTest runs the
// differential tests so a second time (tests/unit/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/scanner.h"
#include "test_support.h"
#include "tests/support/flat_check.h"

namespace {

using lexer_internal::kBlockBytes;
using lexer_internal::scanBuffer;
using lexer_internal::word;

bool standardForcedByEnvironment() {
  const char* value = std::getenv("LEXER_TEST_STANDARD_PLANES");
  return value != nullptr && *value != '\0';
}

class standardPlanesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (standardForcedByEnvironment())
      lexer_internal::forceStandardPlanes(true);
  }
};
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new standardPlanesEnvironment);

// The library's SIMD planes, whatever the environment forces, or nullptr.
lexer_internal::planesFunction simdPlanes() {
  lexer_internal::forceStandardPlanes(false);
  const lexer_internal::planesFunction simd = lexer_internal::simdPlanes();
  lexer_internal::forceStandardPlanes(standardForcedByEnvironment());
  return simd;
}

struct planes {
  std::vector<word> starts, ends, odd;
};

// The planes of `bytes` (lines each followed by its NUL, as the scanner
// lays them out) by one path, the buffer padded with NULs as it pads it.
planes planesOf(std::string_view bytes, lexer_internal::planesFunction simd) {
  scanBuffer buffer(bytes.size());
  const std::size_t blocks = scanBuffer::blocksFor(bytes.size());
  std::memcpy(buffer.bytes, bytes.data(), bytes.size());
  std::memset(buffer.bytes + bytes.size(), 0,
              blocks * kBlockBytes + lexer_internal::kPadding - bytes.size());
  if (simd != nullptr) {
    simd(buffer, blocks);
  } else {
    lexer_internal::findTokensStandard(buffer, blocks);
  }
  return {{buffer.starts, buffer.starts + blocks},
          {buffer.ends, buffer.ends + blocks},
          {buffer.odd, buffer.odd + blocks}};
}

// "" when both paths give the same planes of `bytes`, else the first
// block that differs.
std::string differenceOf(std::string_view bytes,
                         lexer_internal::planesFunction simd) {
  const planes expected = planesOf(bytes, nullptr);
  const planes got = planesOf(bytes, simd);
  for (std::size_t b = 0; b < expected.starts.size(); ++b) {
    const char* plane = expected.starts[b] != got.starts[b] ? "starts"
                        : expected.ends[b] != got.ends[b]   ? "ends"
                        : expected.odd[b] != got.odd[b]     ? "odd"
                                                            : nullptr;
    if (plane == nullptr) continue;
    const std::size_t from = b * kBlockBytes;
    return std::string(plane) + " of block " + std::to_string(b) + " of " +
           std::to_string(expected.starts.size()) + ", bytes " +
           unit::escaped(std::string(bytes.substr(from, kBlockBytes + 1)));
  }
  return "";
}

#define LEXER_NEED_SIMD_PLANES(simd)                                    \
  if ((simd) == nullptr)                                                \
  GTEST_SKIP() << "no SIMD planes in this build or on this processor (" \
               << lexer_internal::planesTarget() << ")"

// Every pair of bytes, one after the other (so each byte also meets the
// first of the next pair), and again with a NUL after each pair, which ends
// a literal the pair opened; each at every offset in a block, so that each
// pair falls on every lane of a vector and across every seam.
TEST(SimdPlanes, EveryPairOfBytesAtEveryLane) {
  const auto simd = simdPlanes();
  LEXER_NEED_SIMD_PLANES(simd);
  for (const bool nulAfter : {false, true}) {
    std::string pairs;
    for (unsigned c = 0; c < 256; ++c) {
      for (unsigned n = 0; n < 256; ++n) {
        pairs += static_cast<char>(c);
        pairs += static_cast<char>(n);
        if (nulAfter) pairs += '\0';
      }
    }
    for (std::size_t shift = 0; shift < kBlockBytes; ++shift) {
      const std::string bytes = std::string(shift, 'a') + pairs;
      ASSERT_EQ(differenceOf(bytes, simd), "")
          << "shift " << shift << (nulAfter ? ", NUL after each pair" : "");
    }
  }
}

// Random bytes, the bytes the rules name more often than the others, of
// every length up to a few blocks and of a whole buffer: the text's end at
// every place in a block.
TEST(SimdPlanes, RandomBytes) {
  const auto simd = simdPlanes();
  LEXER_NEED_SIMD_PLANES(simd);
  std::mt19937 rng(3101);
  const std::string_view named = "\"\"\"\0\0 \t=<>&|/!.ab_1@\xC3\x80";
  std::uniform_int_distribution<int> any(0, 255), pick(0, 2);
  std::uniform_int_distribution<std::size_t> inNamed(0, named.size() - 1);
  const auto randomBytes = [&](std::size_t size) {
    std::string bytes(size, ' ');
    for (char& c : bytes) {
      c = pick(rng) == 0 ? static_cast<char>(any(rng)) : named[inNamed(rng)];
    }
    return bytes;
  };
  for (std::size_t size = 1; size <= 5 * kBlockBytes; ++size) {
    for (int k = 0; k < 8; ++k) {
      const std::string bytes = randomBytes(size);
      ASSERT_EQ(differenceOf(bytes, simd), "") << unit::escaped(bytes);
    }
  }
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(differenceOf(randomBytes(lexer_internal::kBufferBytes), simd),
              "");
  }
}

// The fixtures, each line followed by its NUL as the scanner lays it out.
TEST(SimdPlanes, TheFixtures) {
  const auto simd = simdPlanes();
  LEXER_NEED_SIMD_PLANES(simd);
  const std::size_t files = unit::forEachFixtureFile(
      [&simd](const std::filesystem::path& path, std::string bytes) {
        for (char& c : bytes) {
          if (c == '\n') c = '\0';
        }
        if (!bytes.empty()) {
          EXPECT_EQ(differenceOf(bytes, simd), "") << path;
        }
      });
  if (files == 0) GTEST_SKIP() << "the fixtures are not readable here";
}

// Whole scans into the flat table, by the SIMD planes and by the standard
// ones, of random programs whose lines and text end fall across the
// blocks and the buffer's seams, with both line-end rules. Only where the
// test's choice of planes reaches the library's scans, a static library.
TEST(SimdPlanes, ScanTextTheSameOnBothPaths) {
#ifndef LEXER_TEST_PLANES_IN_LIBRARY
  GTEST_SKIP() << "the library is shared: its choice of planes is its own";
#else
  const auto simd = simdPlanes();
  LEXER_NEED_SIMD_PLANES(simd);
  std::mt19937 rng(3102);
  const char* const pieces[] = {
      "x",  "display",  "12.5", "\"a  b\"", "\"open", "<=",
      "=",  "==",       "&&",   "&",        "_z",     "a.b",
      "@",  "\xC3\xA9", "\"\"", "x\"y\"",   " ",      "  ",
      "\t", "\n",       "\r\n", "\r",       "" /* a NUL */};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  const auto randomText = [&](std::size_t size) {
    std::string text;
    while (text.size() < size) {
      const std::size_t k = piece(rng);
      if (k + 1 == std::size(pieces)) {
        text += '\0';
      } else {
        text += pieces[k];
      }
    }
    text.resize(size);
    return text;
  };
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size < 3 * kBlockBytes; ++size)
    sizes.push_back(size);
  for (const std::size_t buffer :
       {lexer_internal::kBufferBytes, 2 * lexer_internal::kBufferBytes}) {
    for (std::size_t d = 0; d < 3; ++d) {
      sizes.push_back(buffer - d);
      sizes.push_back(buffer + d + 1);
    }
  }
  flatTokenTable bySimd, byStandard;
  for (const std::size_t size : sizes) {
    const std::string text = randomText(size);
    for (const lineEndRule rule : {LINE_FEED_ENDS, ANY_LINE_END}) {
      lexer_internal::forceStandardPlanes(true);
      ASSERT_TRUE(scanText(text.data(), text.size(), rule, byStandard));
      lexer_internal::forceStandardPlanes(false);
      ASSERT_TRUE(scanText(text.data(), text.size(), rule, bySimd));
      lexer_internal::forceStandardPlanes(standardForcedByEnvironment());
      ASSERT_EQ(flatCheck::tableDifference(bySimd, byStandard), "")
          << "size " << size << ", rule " << rule;
    }
  }
#endif
}

}  // namespace
