// SPDX-License-Identifier: MIT
// planes_simd.cpp - the scanner's planes by SIMD instructions, through
// Google Highway's portable vector operations: compiled once for each of
// SSE4, AVX2 and AVX-512 (foreach_target), the best the processor has
// picked at the first scan. The one file of the library that uses more
// than the C++ standard library; built only when the build finds Highway
// (LEXER_SIMD), and held by the tests to the bits of the standard path.
//
// Highway is used for its headers alone. Its own run-time dispatch lives
// in libhwy, whose load-time initialiser measures a timer and allocates
// before main, so that a program linking it can die of an out-of-memory
// exception it has no handler for yet; the processor's features are read
// here instead (cpuid and xgetbv), for the three targets built, with the
// features Highway's own detection asks of each.
//
// The standard path looks each byte and the next one up in a table of
// pairs. Here each byte's class bits (kByteBits) come from its two
// nibbles instead: for class bit k, row k of kClassRows, looked up by the
// byte's low nibble, has bit h set when the byte 16 * h + low nibble has
// that class bit (h < 8, the ASCII bytes; every byte from 0x80 up has the
// class of 0x80). The lookup of the high nibble's bit, one AND and one
// test give a mask of the bytes with that bit. The same is done for the
// bytes one further on, and the spacing rule (continuesInto) is then a few
// operations on masks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#if defined(_MSC_VER)
#include <intrin.h>
#elif defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "lexer/rules.h"
#include "lexer/scanner.h"

#ifndef LEXER_PLANES_SIMD_TABLES
#define LEXER_PLANES_SIMD_TABLES
namespace lexer_internal {
namespace {

using nibbleRow = std::array<std::uint8_t, 16>;

// The class bits the planes use, by their place in kByteBits.
enum classRow : unsigned {
  kBlankRow,
  kWordRow,
  kQuoteRow,
  kJoinsRow,
  kSameRow,
  kFollowsRow,
  kEqualsRow,
  kRows
};
static_assert(kBlankBit == 1U << kBlankRow && kWordBit == 1U << kWordRow &&
                  kQuoteBit == 1U << kQuoteRow &&
                  kJoinsBit == 1U << kJoinsRow && kSameBit == 1U << kSameRow &&
                  kEqualsFollowsBit == 1U << kFollowsRow &&
                  kEqualsBit == 1U << kEqualsRow,
              "a class row for each class bit, in the bit's place");

inline constexpr std::array<nibbleRow, kRows> kClassRows = [] {
  std::array<nibbleRow, kRows> rows{};
  for (unsigned row = 0; row < kRows; ++row) {
    for (unsigned c = 0; c < 0x80; ++c) {
      if ((kByteBits[c] & (1U << row)) != 0) {
        rows[row][c & 15] = static_cast<std::uint8_t>(rows[row][c & 15] |
                                                      (1U << (c >> 4)));
      }
    }
  }
  return rows;
}();

// The bit of a high nibble in kClassRows' entries; none from 8 up.
alignas(16) inline constexpr nibbleRow kHighNibbleBits = {
    1, 2, 4, 8, 16, 32, 64, 128, 0, 0, 0, 0, 0, 0, 0, 0};

inline constexpr unsigned char kNonAsciiBits = kByteBits[0x80];
static_assert(
    [] {
      for (unsigned c = 0x80; c < 0x100; ++c) {
        if (kByteBits[c] != kNonAsciiBits) return false;
      }
      return true;
    }(),
    "every byte from 0x80 up has one class, that of 0x80");

}  // namespace
}  // namespace lexer_internal
#endif  // LEXER_PLANES_SIMD_TABLES

// Only the targets dispatched to below (SSE4, AVX2, AVX-512), besides the
// baseline that Highway always builds.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lexer/planes_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace lexer_internal {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Vectors of at most one block's bytes.
using bytesTag = hn::CappedTag<std::uint8_t, kBlockBytes>;
using bytesVec = hn::Vec<bytesTag>;

// The mask's lanes as bits, lane 0 in bit 0.
HWY_INLINE word maskBits(bytesTag d, hn::Mask<bytesTag> mask) {
  std::uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, mask, bytes);
  word bits = 0;
  for (unsigned k = 0; k < 8; ++k) bits |= word{bytes[k]} << (8 * k);
  return bits;
}

// The class rows and the high nibble's bits, loaded once a scan.
struct classTables {
  explicit classTables(bytesTag d)
      : highNibbleBits(hn::LoadDup128(d, kHighNibbleBits.data())) {
    for (unsigned row = 0; row < kRows; ++row) {
      rows[row] = hn::LoadDup128(d, kClassRows[row].data());
    }
  }
  bytesVec rows[kRows];
  bytesVec highNibbleBits;
};

// The classes of the bytes of one vector, a row at a time.
struct byteClasses {
  HWY_INLINE byteClasses(bytesTag d, const classTables& tables,
                         const std::uint8_t* p)
      : bytes(hn::LoadU(d, p)),
        low(hn::And(bytes, hn::Set(d, std::uint8_t{0x0F}))),
        highBit(hn::TableLookupBytes(tables.highNibbleBits,
                                     hn::ShiftRight<4>(bytes))),
        nonAscii(hn::TestBit(bytes, hn::Set(d, std::uint8_t{0x80}))),
        tables_(tables) {}

  template <unsigned row>
  HWY_INLINE auto has() const {
    const auto ascii =
        hn::TestBit(hn::TableLookupBytes(tables_.rows[row], low), highBit);
    if constexpr ((kNonAsciiBits & (1U << row)) != 0) {
      return hn::Or(ascii, nonAscii);
    } else {
      return ascii;
    }
  }

  bytesVec bytes, low, highBit;
  hn::Mask<bytesTag> nonAscii;
  const classTables& tables_;
};

}  // namespace

// One target's planes; bestSimdPlanes picks one of them.
void FindTokensSimd(scanBuffer& buffer, std::size_t blocks) {
  const bytesTag d;
  const std::size_t lanes = hn::Lanes(d);
  const classTables tables(d);
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(buffer.bytes);
  blockCarry carry;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint8_t* const p = bytes + b * kBlockBytes;
    pairPlanes pairs;
    for (std::size_t at = 0; at < kBlockBytes; at += lanes) {
      // This byte and the next: the buffer has room for the byte after
      // the last block.
      const byteClasses byte(d, tables, p + at), next(d, tables, p + at + 1);
      const auto blank = byte.has<kBlankRow>();
      const auto joins = byte.has<kJoinsRow>();
      const auto nextBlank = next.has<kBlankRow>();
      // continuesInto, on every lane.
      const auto continues = hn::Or(
          hn::Or(hn::And(byte.has<kWordRow>(), next.has<kWordRow>()),
                 hn::AndNot(nextBlank, joins)),
          hn::Or(hn::And(byte.has<kSameRow>(), hn::Eq(byte.bytes, next.bytes)),
                 hn::And(byte.has<kFollowsRow>(), next.has<kEqualsRow>())));
      const auto odd =
          hn::Or(hn::Eq(byte.bytes, hn::Zero(d)),
                 hn::And(joins, next.has<kQuoteRow>()));
      pairs.nonblank |= maskBits(d, hn::Not(blank)) << at;
      pairs.quotes |= maskBits(d, byte.has<kQuoteRow>()) << at;
      pairs.ends |= maskBits(d, hn::Not(hn::Or(blank, continues))) << at;
      pairs.odd |= maskBits(d, odd) << at;
    }
    finishBlock(buffer, b, pairs, carry);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace lexer_internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lexer_internal {
namespace {

#if HWY_ARCH_X86
struct cpuidRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

cpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  cpuidRegisters r;
#if defined(_MSC_VER)
  int out[4];
  __cpuidex(out, static_cast<int>(leaf), static_cast<int>(subleaf));
  r = {static_cast<std::uint32_t>(out[0]), static_cast<std::uint32_t>(out[1]),
       static_cast<std::uint32_t>(out[2]), static_cast<std::uint32_t>(out[3])};
#else
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
  return r;
}

// Which register state the operating system saves (XCR0).
std::uint64_t savedState() {
#if defined(_MSC_VER)
  return _xgetbv(0);
#else
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return std::uint64_t{high} << 32 | low;
#endif
}

bool allOf(std::uint32_t reg, std::initializer_list<unsigned> bits) {
  for (const unsigned bit : bits) {
    if ((reg >> bit & 1) == 0) return false;
  }
  return true;
}

// The best of the targets built that the processor and the operating
// system run: 3 AVX-512, 2 AVX2, 1 SSE4, 0 none.
int bestTarget() {
  const cpuidRegisters top = cpuid(0, 0);
  if (top.eax < 7) return 0;
  const cpuidRegisters one = cpuid(1, 0), seven = cpuid(7, 0);
  const cpuidRegisters extended = cpuid(0x80000000U, 0);
  const bool lzcnt = extended.eax >= 0x80000001U &&
                     allOf(cpuid(0x80000001U, 0).ecx, {5});
  // SSE, SSE2; SSE3, PCLMULQDQ, SSSE3, SSE4.1, SSE4.2, AES.
  const bool sse4 = allOf(one.edx, {25, 26}) &&
                    allOf(one.ecx, {0, 1, 9, 19, 20, 25});
  if (!sse4) return 0;
  // OSXSAVE, then the XMM and YMM state saved.
  if (!allOf(one.ecx, {27})) return 1;
  const std::uint64_t state = savedState();
  // FMA, AVX, F16C; BMI1, AVX2, BMI2; LZCNT.
  const bool avx2 = (state & 0x6) == 0x6 && allOf(one.ecx, {12, 28, 29}) &&
                    allOf(seven.ebx, {3, 5, 8}) && lzcnt;
  if (!avx2) return 1;
  // The opmask and ZMM state; AVX-512 F, DQ, BW, VL.
  const bool avx3 = (state & 0xE6) == 0xE6 && allOf(seven.ebx, {16, 17, 30, 31});
  return avx3 ? 3 : 2;
}
#endif  // HWY_ARCH_X86

}  // namespace

planesFunction bestSimdPlanes(const char*& target) {
#if HWY_ARCH_X86
  const int best = bestTarget();
#if HWY_TARGETS & HWY_AVX3
  if (best >= 3) {
    target = "AVX-512";
    return &N_AVX3::FindTokensSimd;
  }
#endif
#if HWY_TARGETS & HWY_AVX2
  if (best >= 2) {
    target = "AVX2";
    return &N_AVX2::FindTokensSimd;
  }
#endif
#if HWY_TARGETS & HWY_SSE4
  if (best >= 1) {
    target = "SSE4";
    return &N_SSE4::FindTokensSimd;
  }
#endif
  static_cast<void>(best);
#endif  // HWY_ARCH_X86
  static_cast<void>(target);
  return nullptr;
}

}  // namespace lexer_internal
#endif  // HWY_ONCE
