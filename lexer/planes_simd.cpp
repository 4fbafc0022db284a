// SPDX-License-Identifier: MIT
// planes_simd.cpp - the scanner's planes by SIMD instructions, through
// Google Highway: compiled once for each target Highway builds for (on
// x86-64 SSSE3, SSE4, AVX2 and AVX-512), the best one the processor has
// picked at run time. The one file of the library that uses more than the
// C++ standard library; built only when the build finds Highway
// (LEXER_SIMD), and held by the tests to the bits of the standard path.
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

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace lexer_internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lexer_internal {

HWY_EXPORT(FindTokensSimd);

namespace {
void dispatchedPlanes(scanBuffer& buffer, std::size_t blocks) {
  HWY_DYNAMIC_DISPATCH(FindTokensSimd)(buffer, blocks);
}
}  // namespace

planesFunction bestSimdPlanes(const char*& target) {
  // Highway's targets: the lower the bit, the better the target.
  const std::int64_t targets = hwy::SupportedTargets() & HWY_TARGETS;
  const std::int64_t best = targets & -targets;
  if (best == 0 || best == HWY_EMU128 || best == HWY_SCALAR) return nullptr;
  target = hwy::TargetName(best);
  return dispatchedPlanes;
}

}  // namespace lexer_internal
#endif  // HWY_ONCE
