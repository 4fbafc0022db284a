// small_blocks_test.cpp - the console program's operator new and operator
// delete, linked into this test binary in place of the standard ones, so
// that GoogleTest itself runs on them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

bool isAligned(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % kDefaultAlignment == 0;
}

// Every size up to past the largest small block: aligned, writable over its
// whole size, and no two live blocks overlap.
TEST(smallBlocks, BlocksOfEverySizeAreAlignedAndApart) {
  struct liveBlock {
    unsigned char* begin;
    std::size_t size;
  };
  std::vector<liveBlock> blocks;
  for (std::size_t size = 0; size <= 600; ++size) {
    for (int copy = 0; copy < 3; ++copy) {
      auto* block = static_cast<unsigned char*>(::operator new(size));
      ASSERT_TRUE(isAligned(block)) << "size " << size;
      std::memset(block, static_cast<int>(size & 0xFF), size);
      blocks.push_back({block, size});
    }
  }
  std::vector<liveBlock> sorted = blocks;
  std::sort(sorted.begin(), sorted.end(),
            [](const liveBlock& a, const liveBlock& b) { return a.begin < b.begin; });
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    EXPECT_LE(sorted[k - 1].begin + sorted[k - 1].size, sorted[k].begin)
        << "blocks of " << sorted[k - 1].size << " and " << sorted[k].size
        << " bytes overlap";
  }
  for (const liveBlock& block : blocks) {
    for (std::size_t i = 0; i < block.size; ++i) {
      ASSERT_EQ(block.begin[i], static_cast<unsigned char>(block.size & 0xFF))
          << "a block of " << block.size << " bytes was overwritten";
    }
    ::operator delete(block.begin, block.size);
  }
}

// A released block is handed out again for a request of its size class.
TEST(smallBlocks, ReleasedBlockIsReused) {
  void* const first = ::operator new(40);
  ::operator delete(first);
  void* const second = ::operator new(33);  // same 48-byte class
  EXPECT_EQ(first, second);
  ::operator delete(second);
}

// Blocks carry no header: new blocks of one size class lie side by side,
// exactly their size apart (a general-purpose malloc puts 16 bytes more
// between blocks of this size).
TEST(smallBlocks, BlocksOfOneClassArePacked) {
  constexpr std::size_t kSize = 240;
  std::vector<char*> blocks;
  for (int k = 0; k < 1000; ++k) {
    blocks.push_back(static_cast<char*>(::operator new(kSize)));
  }
  std::vector<char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  std::size_t packed = 0;
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    if (sorted[k] - sorted[k - 1] == static_cast<std::ptrdiff_t>(kSize)) {
      ++packed;
    }
  }
  EXPECT_GE(packed, 900U);
  for (char* block : blocks) ::operator delete(block);
}

// Every form of new and delete pairs up, the arrays and nothrow forms too.
TEST(smallBlocks, EveryFormPairsUp) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{256},
                                 std::size_t{257}, std::size_t{1} << 20}) {
    void* a = ::operator new(size);
    void* b = ::operator new[](size);
    void* c = ::operator new(size, std::nothrow);
    void* d = ::operator new[](size, std::nothrow);
    ASSERT_TRUE(c != nullptr && d != nullptr);
    std::memset(a, 1, size);
    std::memset(b, 2, size);
    std::memset(c, 3, size);
    std::memset(d, 4, size);
    ::operator delete(a, size);
    ::operator delete[](b);
    ::operator delete(c, std::nothrow);
    ::operator delete[](d, std::nothrow);
  }
  ::operator delete(nullptr);
}

// A request that cannot be met throws std::bad_alloc, and the nothrow form
// gives a null pointer.
TEST(smallBlocks, ImpossibleRequestFails) {
  const std::size_t impossible = static_cast<std::size_t>(-1) / 2;
  EXPECT_THROW(static_cast<void>(::operator new(impossible)), std::bad_alloc);
  EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
}

// Random allocation and release of strings and vectors of every small and
// some large sizes, with each one's contents checked before it goes.
TEST(smallBlocks, RandomTrafficKeepsEveryContent) {
  std::mt19937 random(12345);
  std::vector<std::string> strings(2000);
  std::vector<std::vector<int>> vectors(2000);
  for (int round = 0; round < 200000; ++round) {
    const std::size_t slot = random() % strings.size();
    const std::size_t length = random() % 8 == 0 ? random() % 5000 : random() % 300;
    const char fill = static_cast<char>('a' + slot % 26);
    ASSERT_EQ(strings[slot].find_first_not_of(static_cast<char>('a' + slot % 26)),
              std::string::npos)
        << "string " << slot << " was overwritten";
    strings[slot].assign(length, fill);
    std::vector<int>& numbers = vectors[slot];
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      ASSERT_EQ(numbers[i], static_cast<int>(slot + i)) << "vector " << slot;
    }
    numbers.assign(random() % 100, 0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      numbers[i] = static_cast<int>(slot + i);
    }
  }
}

}  // namespace
