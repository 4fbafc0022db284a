// SPDX-License-Identifier: MIT
// scanner.h - the one scanner: finds the tokens of program lines and their
// categories by the rules of rules.h, for scanProgram, tokenizeLine and
// scanText, each with a sink of its own. Internal to the library; not
// installed.
//
// Many lines are copied into one buffer, each followed by a NUL, which ends
// every token and literal. For each 64-byte block, 64-bit planes hold one
// bit per byte. The spacing rule looks at a byte and the next one only, so
// what the planes take from each byte is one lookup of the pair in a table:
//
//   nonblank  not white space, not the NUL after a line
//   quotes    a double quote
//   inLit     the prefix XOR of `quotes`: from a literal's opening quote up
//             to its closing one; a NUL inside (the end of an unterminated
//             literal's line) clears it from there on
//   ends      the last byte of a token: outside literals, a non-blank byte
//             whose token does not go on into the next byte (continuesInto);
//             a closing quote; a literal's last byte before a NUL
//   starts    the first byte of a token or literal: one after a blank or
//             after the end of a token
//   odd       outside literals, a NUL, or a byte that joins the quote after
//             it into its token (then the spaced line's splitting does not
//             follow the literals): its line goes to the slow path of
//             slow_path.h, as do lines too long for the buffer
//
// One worked line, «x="a b"<=y», followed by its NUL:
//
//   byte      x = " a   b " < = y NUL
//   nonblank  1 1 1 1 0 1 1 1 1 1 0
//   quotes    0 0 1 0 0 0 1 0 0 0 0
//   inLit     0 0 1 1 1 1 0 0 0 0 0
//   ends      1 1 0 0 0 0 1 0 1 1 0     (x, =, the closing quote, =, y)
//   starts    1 1 1 0 0 0 0 1 0 1 0     (x, =, the opening quote, <, y)
//
// gives «x», «=», «"a b"», «<=» and «y». A line's start bits count its
// tokens, so its vectors get their exact size; the walk then takes each
// token from the starts and ends with std::countr_zero and classifies it as
// it is stored; its start and end, counted from its line's first byte, give
// its span. A sink that places tokens by their offset in one text (that
// of scanText) takes a whole buffer of lines in one walk when they stand
// one byte apart in the text and none is odd. (scanText with line-feed
// ends fills its buffers itself, finding the lines as it copies them: see
// table.cpp; it shares the planes, the walk and the classification.)
#ifndef LEXER_SCANNER_H
#define LEXER_SCANNER_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lexer/rules.h"
#include "lexer/slow_path.h"
#include "lexer/token_vect_filler.h"

namespace lexer_internal {

// The bytes of lines and NULs scanned at a time; longer lines take the slow
// path.
inline constexpr std::size_t kBufferBytes = std::size_t{128} << 10;
inline constexpr std::size_t kBlockBytes = 64;
// Bytes read beyond the last block: the next byte, whole words of a token,
// the fixed-size copy of a short one.
inline constexpr std::size_t kPadding = 16;
static_assert(kPadding >= kShortToken, "a short token is copied whole");

// The buffer and its planes, for up to `capacity` bytes of lines and NULs:
// in room of its own, or in words the caller keeps from one scan to the
// next (grown to roomWords(capacity) when short).
struct scanBuffer {
  static std::size_t blocksFor(std::size_t bytesOfLines) {
    return (bytesOfLines + kBlockBytes - 1) / kBlockBytes;
  }
  // The bytes in whole words, then the three planes.
  static std::size_t roomWords(std::size_t bytesOfLines) {
    const std::size_t blocks = blocksFor(bytesOfLines);
    return (blocks * kBlockBytes + kPadding + sizeof(word) - 1) /
               sizeof(word) +
           3 * blocks;
  }

  explicit scanBuffer(std::size_t bytesOfLines)
      : owned(new word[roomWords(bytesOfLines)]) {
    place(bytesOfLines, owned.get());
  }
  template <typename Words>
  scanBuffer(std::size_t bytesOfLines, Words& room) {
    if (room.size() < roomWords(bytesOfLines)) {
      room.resize(roomWords(bytesOfLines));
    }
    place(bytesOfLines, room.data());
  }

  void place(std::size_t bytesOfLines, word* room) {
    capacity = bytesOfLines;
    blocks = blocksFor(bytesOfLines);
    bytes = reinterpret_cast<char*>(room);
    starts = room + (blocks * kBlockBytes + kPadding + sizeof(word) - 1) /
                        sizeof(word);
    ends = starts + blocks;
    odd = ends + blocks;
  }

  std::unique_ptr<word[]> owned;
  std::size_t capacity = 0;
  std::size_t blocks = 0;
  char* bytes = nullptr;
  word* starts = nullptr;
  word* ends = nullptr;
  word* odd = nullptr;
};

// Bit 0 of each lane gathered into the lane's bit of one byte: lane i's
// bit lands in bit 56 + i of the product, and no two products overlap.
constexpr unsigned gatherLanes(word flags) {
  return static_cast<unsigned>(((flags & kLanes) * 0x0102040810204080U) >> 56);
}

// The number of bits set, in portable SWAR (std::popcount calls into the
// compiler's runtime on baseline x86-64).
constexpr unsigned countBits(word x) {
  x -= (x >> 1) & 0x5555555555555555U;
  x = (x & 0x3333333333333333U) + ((x >> 2) & 0x3333333333333333U);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FU;
  return static_cast<unsigned>((x * kLanes) >> 56);
}

// What the planes take from a byte and the byte after it, as the bits of a
// pair's entry.
enum pairBit : unsigned { kNonblankPair, kQuotePair, kEndsPair, kOddPair };

// The entries of every pair, the first byte in the low half of the index:
// 64 KB, too many for some compilers to work out while compiling, so filled
// on first use.
struct pairTable {
  pairTable() {
    for (unsigned pair = 0; pair < entries.size(); ++pair) {
      entries[pair] = entryOf(pair & 0xFF, pair >> 8);
    }
  }
  static unsigned char entryOf(unsigned c, unsigned n) {
    const unsigned char bits = kByteBits[c], next = kByteBits[n];
    const bool nonblank = (bits & kBlankBit) == 0;
    const bool ends = nonblank && !continuesInto(bits, next, c == n);
    const bool odd =
        c == '\0' || ((bits & kJoinsBit) != 0 && (next & kQuoteBit) != 0);
    return static_cast<unsigned char>(
        unsigned{nonblank} << kNonblankPair |
        unsigned{(bits & kQuoteBit) != 0} << kQuotePair |
        unsigned{ends} << kEndsPair | unsigned{odd} << kOddPair);
  }
  std::array<unsigned char, std::size_t{1} << 16> entries;
};

// The pair bits of the 8 bytes at p, in lanes.
inline word pairsWord(const unsigned char* table, const char* p) {
  const auto at = [table, p](int k) {
    const unsigned pair = static_cast<unsigned char>(p[k]) |
                          unsigned{static_cast<unsigned char>(p[k + 1])} << 8;
    return word{table[pair]} << (8 * k);
  };
  return at(0) | at(1) | at(2) | at(3) | at(4) | at(5) | at(6) | at(7);
}

constexpr word prefixXor(word x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  return x ^ (x << 32);
}

// What one block hands on to the next.
struct blockCarry {
  word inLit = 0;           // all ones when a literal runs on into the block
  word startMayFollow = 1;  // 1 when the byte before ends a token or none
};

// What the pair bits say of one block's 64 bytes, one bit a byte: what
// each byte is outside literals.
struct pairPlanes {
  word nonblank = 0;
  word quotes = 0;
  word ends = 0;
  word odd = 0;
};

// Writes block b's planes from its pair planes; inLit tells which of the
// pair bits hold. Every way of finding the pair planes ends here.
inline void finishBlock(scanBuffer& buffer, std::size_t b,
                        const pairPlanes& pairs, blockCarry& carry) {
  const char* const p = buffer.bytes + b * kBlockBytes;
  word inLit = prefixXor(pairs.quotes) ^ carry.inLit;
  // A NUL inside a literal ends its line: the bytes after it are outside
  // any literal, and the literal's last byte, the one before the NUL (in
  // this block or, for the next block's first, the last), ends its token.
  const word nuls = pairs.odd & ~pairs.nonblank;
  for (word x = nuls & inLit; x != 0; x = nuls & inLit) {
    inLit ^= ~word{0} << std::countr_zero(x);
  }
  const word nulNext = nuls >> 1 | word{p[kBlockBytes] == '\0'} << 63;
  const word closed = inLit & nulNext;
  const word literal = inLit | pairs.quotes;
  const word inToken = pairs.nonblank | literal;
  const word ends = (pairs.ends & ~literal) | (pairs.quotes & ~inLit) | closed;
  const word after = ends | ~inToken;
  buffer.starts[b] = inToken & ((after << 1) | carry.startMayFollow);
  buffer.ends[b] = ends;
  buffer.odd[b] = pairs.odd & ~literal;
  carry = {word{0} - (inLit >> 63), after >> 63};
}

// Fills the planes of the first `blocks` blocks of the buffer in standard
// C++: the pair bits of each byte from the pair table.
inline void findTokensStandard(scanBuffer& buffer, std::size_t blocks) {
  static const pairTable table;
  blockCarry carry;
  for (std::size_t b = 0; b < blocks; ++b) {
    const char* const p = buffer.bytes + b * kBlockBytes;
    pairPlanes pairs;
    // The eight words of the block written out, not a loop whose end the
    // branch predictor misses once a block.
    const auto gather = [&](unsigned k) {
      const word bits = pairsWord(table.entries.data(), p + 8 * k);
      const unsigned at = 8 * k;
      pairs.nonblank |= word{gatherLanes(bits >> kNonblankPair)} << at;
      pairs.quotes |= word{gatherLanes(bits >> kQuotePair)} << at;
      pairs.ends |= word{gatherLanes(bits >> kEndsPair)} << at;
      pairs.odd |= word{gatherLanes(bits >> kOddPair)} << at;
    };
    [&gather]<unsigned... k>(std::integer_sequence<unsigned, k...>) {
      (gather(k), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
    finishBlock(buffer, b, pairs, carry);
  }
}

// The planes of the first `blocks` blocks, by SIMD instructions where the
// library was built with them and the processor has them (planes.cpp says
// which), else by findTokensStandard; both give the same bits.
using planesFunction = void (*)(scanBuffer&, std::size_t);
planesFunction simdPlanes();  // nullptr: the standard path
// What fills the planes: "standard", or the SIMD target's name.
const char* planesTarget();
// For the tests and the benchmarks: the standard path even where SIMD
// planes are there (true), or SIMD again where they are (false).
void forceStandardPlanes(bool forced);

inline void findTokens(scanBuffer& buffer, std::size_t blocks) {
  if (const planesFunction simd = simdPlanes()) {
    simd(buffer, blocks);
  } else {
    findTokensStandard(buffer, blocks);
  }
}

// The start bits of bytes [from, to), counted; isOdd tells whether an odd
// bit lies there.
inline std::size_t tokensIn(const word* starts, const word* odd,
                            std::size_t from, std::size_t to, bool& isOdd) {
  std::size_t count = 0;
  word oddBits = 0;
  while (from < to) {
    const std::size_t k = from / 64;
    const std::size_t stop = to - k * 64 < 64 ? to - k * 64 : 64;
    const word mask = (stop == 64 ? ~word{0} : (word{1} << stop) - 1) &
                      (~word{0} << (from % 64));
    count += countBits(starts[k] & mask);
    oddBits |= odd[k] & mask;
    from = k * 64 + stop;
  }
  isOdd = oddBits != 0;
  return count;
}

// The place of the lowest set bit of x (not 0).
inline unsigned lowestBit(word x) {
  return static_cast<unsigned>(std::countr_zero(x));
}

// A place in the buffer fits in 32 bits, whose arithmetic widens to a
// pointer's offset at no cost (countr_zero's int would be sign-extended).
static_assert(kBufferBytes + kPadding <= std::uint32_t{0xFFFFFFFF},
              "a buffer's places are 32-bit numbers");

// The tokens of a buffer whose planes are filled, one after the other: the
// start bits, and for each the first end bit from there on.
struct tokenCursor {
  const word* starts;
  const word* ends;
  std::size_t index = 0;  // the block of the next start bit
  word bits = starts[0];  // the start bits of that block not yet taken

  struct token {
    std::size_t start;
    std::size_t size;
  };

  // Once a block's last start bit is taken, the cursor steps to the next
  // block without a branch (a branch there is missed at nearly every block
  // end); the loop is left for blocks with no start at all. The word after
  // the start plane's last block is read then, never used: the end plane
  // follows it in the buffer's room. The token's end is found from its
  // start in the same block's end word, not by a second cursor over the
  // ends (which missed a branch at the end of nearly every block): the
  // branch is taken only by a token that runs into the next block (a few
  // in a hundred).
  token next() {
    while (bits == 0) bits = starts[++index];
    const unsigned at = lowestBit(bits);
    const std::size_t start = static_cast<std::uint32_t>(index) * 64U + at;
    const word endBits = ends[index] >> at;
    bits &= bits - 1;
    const word following = starts[index + 1];
    const bool done = bits == 0;
    index += done;
    bits = done ? following : bits;
    if (endBits != 0) [[likely]] return {start, lowestBit(endBits) + 1U};
    return {start, sizeAcross(start)};
  }
  // The size of a token that runs on past its start's block.
  std::size_t sizeAcross(std::size_t start) const {
    std::size_t k = start / 64;
    word endBits = 0;
    do {
      endBits = ends[++k];
    } while (endBits == 0);
    return k * 64 + lowestBit(endBits) + 1 - start;
  }
  // The next token is the first to start at `position` or after it.
  void seek(std::size_t position) {
    index = position / 64;
    bits = starts[index] & (~word{0} << (position % 64));
  }
};

// What categoryOfFound looks up, in one object, so that one base address
// serves every lookup.
//
// The word rule's answers for the tokens the planes find, by an index of 11
// bits. Such a token that begins with a letter, digit or point holds
// nothing else (the spacing rule ends it at any other byte), so what the
// rule asks fits in the index: its numbers of points (bits 0-3) and of
// letters (bits 4-7); its first byte is a letter (bit 8) or one of the
// three (bit 9); it is one byte long (bit 10). A token whose first byte is
// none of the three passes neither rule, but one that begins with a quote
// is the planes' span of a string literal, closed or left open by its
// line: bit 8 without bit 9, which no other first byte gives.
struct foundTables {
  static constexpr std::size_t kIndexes = 2048;
  static constexpr unsigned kLetterFirst = 0x100;
  static constexpr unsigned kWordFirst = 0x200;
  static constexpr unsigned kOneByte = 0x400;

  // For a size up to 8: the lanes of its bytes, all bits and bit 0 of
  // each, and the index's one-byte bit.
  std::array<word, kLongestLiteral + 1> kept;
  std::array<word, kLongestLiteral + 1> keptLanes;
  std::array<word, kLongestLiteral + 1> oneByte;
  // For a first byte, the index's bits 8 and 9.
  std::array<std::uint16_t, 256> firstBytes;
  // The slots of kLiteralSlots, their bytes and their categories apart, so
  // that the slot is the index of both.
  std::array<word, std::size_t{1} << kSlotBits> slotBytes;
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slotCategories;
  std::array<std::uint8_t, kIndexes> byWords;
};

inline constexpr foundTables kFound = [] {
  foundTables found{};
  for (std::size_t n = 1; n < found.kept.size(); ++n) {
    found.kept[n] = lowLanes(n);
    found.keptLanes[n] = lowLanes(n) & kLanes;
    found.oneByte[n] = n == 1 ? foundTables::kOneByte : 0;
  }
  for (unsigned c = 0; c < found.firstBytes.size(); ++c) {
    const auto byte = static_cast<unsigned char>(c);
    const bool quote = (kByteBits[c] & kQuoteBit) != 0;
    found.firstBytes[c] = static_cast<std::uint16_t>(
        (isAsciiLetter(byte) || quote ? foundTables::kLetterFirst : 0) |
        ((kByteBits[c] & kWordBit) != 0 ? foundTables::kWordFirst : 0));
  }
  for (std::size_t slot = 0; slot < kLiteralSlots.size(); ++slot) {
    found.slotBytes[slot] = kLiteralSlots[slot].bytes;
    found.slotCategories[slot] =
        static_cast<std::uint8_t>(kLiteralSlots[slot].category);
  }
  for (unsigned k = 0; k < foundTables::kIndexes; ++k) {
    const wordKinds kinds{
        .letters = (k >> 4) & 15, .points = k & 15, .manyPoints = (k & 15) > 1};
    const unsigned first =
        k & (foundTables::kLetterFirst | foundTables::kWordFirst);
    found.byWords[k] = static_cast<std::uint8_t>(
        first == foundTables::kLetterFirst ? STRING_LITERAL
        : first == 0                       ? UNKNOWN
                                           : wordRule(kinds,
                                                      first != foundTables::kWordFirst,
                                                      k & foundTables::kOneByte ? 1 : 2));
  }
  return found;
}();
// A literal's slot holds its bytes alone: an empty slot's zero bytes are no
// token's (a found token holds no NUL), and no literal begins with a quote,
// which would make it one of the string literal's bytes.
static_assert(everyLiteral([](std::string_view text, tokenCategory) {
                return (kByteBits[static_cast<unsigned char>(text[0])] &
                        kQuoteBit) == 0;
              }),
              "an exact-match literal begins with a quote, which the scanner "
              "takes for a string literal's");

// categoryOf for a token the planes found, in the padded buffer; up to 8
// bytes without a branch on the token's kind. A token that begins with a
// quote is a string literal, closed or not (the planes end it at its
// closing quote or at its line's end). Of letters, digits and the point,
// letters have bit 0x40 and the point has neither 0x40 nor 0x10. One
// multiply adds up the points and the letters.
[[gnu::always_inline]] inline tokenCategory categoryOfFound(const char* t,
                                                            std::size_t size) {
  if (size > kLongestLiteral) [[unlikely]] {
    return t[0] == '"' ? STRING_LITERAL : categoryOf({t, size});
  }
  const foundTables& found = kFound;
  const word bytes = loadBytes(t, 8) & found.kept[size];
  const word points = (~(bytes | (bytes >> 2)) >> 4) & found.keptLanes[size];
  const word letters = (bytes >> 2) & (0x10 * kLanes);
  const word index = (((points | letters) * kLanes) >> 56) |
                     found.firstBytes[bytes & 0xFF] | found.oneByte[size];
  const std::size_t slot = slotOf(bytes, kLiteralHash);
  // A found token holds no NUL (a line with one is odd), so its bytes, the
  // rest zero, tell its size too: they equal a literal's only if it is
  // that literal. Half the tokens are literals, in no order a branch
  // predictor could learn: both answers are worked out and one is picked
  // by a mask, which compilers keep free of branches (a conditional
  // expression here became a jump, the scan's worst for missed
  // predictions).
  const unsigned byWords = found.byWords[static_cast<std::size_t>(index)];
  const unsigned hit = 0U - unsigned{bytes == found.slotBytes[slot]};
  return static_cast<tokenCategory>(
      byWords ^ ((byWords ^ found.slotCategories[slot]) & hit));
}

// What stores the tokens of a line the planes found: the sink's own writer
// when it has one (a value the loop keeps in registers), else its take().
template <typename Sink>
auto writerOf(Sink& sink, std::size_t count) {
  if constexpr (requires(Sink& s, std::size_t n) { s.writer(n); }) {
    return sink.writer(count);
  } else {
    return [&sink](auto&& token, tokenCategory category, tokenSpan span) {
      sink.take(std::forward<decltype(token)>(token), category, span);
    };
  }
}

// Takes the next `tokens` tokens of a buffer whose planes are filled, from
// the buffer offset `from` of the line that holds them, through put.
template <typename Sink, typename Put>
[[gnu::always_inline]] inline void walkTokens(const char* bytes,
                                              tokenCursor& tokensAt,
                                              std::size_t tokens,
                                              std::size_t from, Put& put) {
  for (; tokens > 0; --tokens) {
    const tokenCursor::token token = tokensAt.next();
    const std::size_t start = token.start;
    const std::size_t size = token.size;
    const char* const t = bytes + start;
    // A token here is a piece of its line; a closing quote added to a
    // literal covers nothing. A sink that reads no texts reads none of the
    // token's, and the compiler drops what is not read; for one that does,
    // literals and the other tokens take a put each, each compiled for its
    // one kind of token.
    const bool literal = t[0] == '"';
    const auto found = [t, size, literal] {
      return foundToken{
          .bytes = {t, size},
          .closingQuote = literal && !(size >= 2 && t[size - 1] == '"'),
          .readable = true,
          .notLiteral = !literal};
    };
    const tokenCategory category =
        Sink::kCategories ? categoryOfFound(t, size) : kNotClassified;
    const tokenSpan span{start - from, size};
    if (kTakesTexts<Sink> && literal) [[unlikely]] {
      put(found(), category, span);
    } else {
      put(found(), category, span);
    }
  }
}

// Scans lines [0, count) of `lines` (each converts to a std::string_view,
// which is only read) into the sink in order, as many at a time as the
// buffer holds.
template <typename Lines, typename Sink>
void scanLines(const Lines& lines, std::size_t count, scanBuffer& buffer,
               Sink& sink) {
  constexpr bool kChunks = requires(Sink& s, const Lines& l, std::size_t n) {
    s.chunkWriter(n, n);
    l.bytesFrom(n);
    l.startOf(n);
  };
  char* const bytes = buffer.bytes;
  // For each block of a buffer, the start bits of the blocks before it.
  struct noCounts {};
  [[maybe_unused]] std::conditional_t<
      kChunks, std::array<std::uint32_t, kBufferBytes / kBlockBytes>, noCounts>
      before;
  std::size_t first = 0;
  while (first < count) {
    std::size_t used = 0;
    std::size_t last = first;
    bool linear = true;  // each line one byte after the one before
    const char* after = nullptr;
    if constexpr (kChunks) {
      // The text from the first line on, as far as the buffer holds: while
      // lines stand one byte apart, that byte only is to become a NUL.
      std::memcpy(bytes, std::string_view(lines[first]).data(),
                  std::min(buffer.capacity, lines.bytesFrom(first)));
    }
    for (; last < count; ++last) {
      const std::string_view line = lines[last];
      if (used + line.size() + 1 > buffer.capacity) break;
      if constexpr (kChunks) {
        linear = linear && (last == first || line.data() == after + 1);
        after = line.data() + line.size();
        if (linear) {
          used += line.size();
          bytes[used++] = '\0';
          continue;
        }
      }
      std::memcpy(bytes + used, line.data(), line.size());
      used += line.size();
      bytes[used++] = '\0';
    }
    if (last == first) {  // a line longer than the buffer
      const std::string_view line = lines[first++];
      scanSlowLine(line.data(), line.size(), sink);
      continue;
    }
    const std::size_t blocks = (used + kBlockBytes - 1) / kBlockBytes;
    std::memset(bytes + used, 0, blocks * kBlockBytes + kPadding - used);
    findTokens(buffer, blocks);

    tokenCursor tokensAt{buffer.starts, buffer.ends};
    const auto walk = [&](std::size_t tokens, std::size_t from, auto& put) {
      walkTokens<Sink>(bytes, tokensAt, tokens, from, put);
    };
    if constexpr (kChunks) {
      // A sink that places tokens by their offset in one text takes the
      // tokens of lines that stand in it one byte apart, none of them odd,
      // in one walk: the buffer's offsets are the text's less a constant.
      // A line's first token is the number of start bits before the line:
      // the bits of the blocks before its block, added up once for the
      // buffer, and those of its own block below it. The NUL after each
      // line is odd only as a byte within a line: its bit is cleared, and
      // any odd bit left sends the lines one by one (which look at the odd
      // bits within lines only).
      std::size_t tokens = 0;
      if (linear) {
        for (std::size_t b = 0; b < blocks; ++b) {
          before[b] = static_cast<std::uint32_t>(tokens);
          tokens += countBits(buffer.starts[b]);
        }
        const std::size_t base = lines.startOf(first);
        for (std::size_t k = first; k < last; ++k) {
          const std::size_t from = lines.startOf(k) - base;
          const word below = (word{1} << (from % 64)) - 1;
          sink.lineAt(k - first,
                      std::size_t{before[from / 64]} +
                          countBits(buffer.starts[from / 64] & below));
          const std::size_t nul =
              (k + 1 < last ? lines.startOf(k + 1) - base : used) - 1;
          buffer.odd[nul / 64] &= ~(word{1} << (nul % 64));
        }
        // The NULs that pad the last block are no line's.
        if (used % 64 != 0) {
          buffer.odd[blocks - 1] &= (word{1} << (used % 64)) - 1;
        }
        word oddBits = 0;
        for (std::size_t b = 0; b < blocks; ++b) oddBits |= buffer.odd[b];
        linear = oddBits == 0;
      }
      if (linear) {
        auto put = sink.chunkWriter(tokens, last - first);
        walk(tokens, 0, put);
        first = last;
        continue;
      }
    }
    std::size_t from = 0;  // where the line starts
    for (; first < last; ++first) {
      const std::size_t to = from + std::string_view(lines[first]).size();
      bool isOdd = false;
      std::size_t tokens = tokensIn(buffer.starts, buffer.odd, from, to, isOdd);
      if (isOdd) {
        scanSlowLine(bytes + from, to - from, sink);
        tokensAt.seek(to);
      } else {
        sink.begin(tokens);
        auto put = writerOf(sink, tokens);
        walk(tokens, from, put);
        sink.end();
      }
      from = to + 1;
    }
  }
}

}  // namespace lexer_internal

#endif  // LEXER_SCANNER_H
