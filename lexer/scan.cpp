// SPDX-License-Identifier: MIT
// scan.cpp - the lexical analysis of a whole program, line by line.
//
// Each line is read once: one pass over its bytes finds where every token
// ends and which category it has, following the same rules (rules.h) as
// tokenizeLine and classifyTokens, and the tokens are then copied into the
// tables. The tables give what tokenizeLine followed by classifyTokens gives
// for every line, notices included.
//
// The pass follows the tokens of the spaced line directly in the line: a
// blank separates tokens, a double quote at a token's start opens a string
// literal that runs to the next double quote or to the end of the line, and
// any other token runs until a character that ends it by the spacing rules.
// That holds as long as every double quote outside a literal stands at the
// start of a token. A double quote that would fall inside a token (after a
// character that never ends one, such as "_") makes the splitting of the
// spaced line drift from the literals of the line; such a line is left to
// tokenizeLine and classifyTokens themselves.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/fill_tables.h"
#include "lexer/lexer.h"
#include "lexer/line_output.h"
#include "lexer/rules.h"

namespace {

using namespace lexer_internal;

struct scannedToken {
  tokenText text;
  tokenCategory category;
};

// ---------------------------------------------------------------------------
// Eight bytes at a time. Word runs and literal bodies are skipped a 64-bit
// word at a time: each test below sets the high bit of every byte of the
// word that passes it, and nothing else. The words are read in the order of
// the bytes in memory whatever the machine's byte order, so that the first
// byte is always the lowest.

using word = std::uint64_t;

constexpr word kOnes = 0x0101010101010101U;
constexpr word kHighBits = 0x8080808080808080U;

// The 8 bytes at p, the first in the lowest bits.
word loadWord(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  } else {
    word w = 0;
    for (std::size_t k = 0; k < sizeof w; ++k) {
      w |= word{static_cast<unsigned char>(p[k])} << (8 * k);
    }
    return w;
  }
}

// The bytes of `low7`, whose bytes are all below 0x80, that are at least
// `least`: adding 0x80 - least to a byte sets its high bit exactly then, and
// no sum carries into the next byte.
constexpr word bytesAtLeast(word low7, unsigned least) {
  return (low7 + (0x80U - least) * kOnes) & kHighBits;
}

constexpr word bytesInRange(word low7, unsigned first, unsigned last) {
  return bytesAtLeast(low7, first) & ~bytesAtLeast(low7, last + 1U);
}

constexpr word bytesEqual(word w, unsigned c) {
  const word x = w ^ (c * kOnes);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The letters, digits and points of a word, each kind on its own.
struct wordKinds {
  word letters;
  word digits;
  word points;
};

constexpr wordKinds kindsOfWord(word w) {
  const word ascii = ~w & kHighBits;  // bytes of 0x80 and above are none
  const word low7 = w & ~kHighBits;
  return {bytesInRange(low7 | 0x20 * kOnes, 'a', 'z') & ascii,
          bytesInRange(low7, '0', '9') & ascii, bytesEqual(w, '.')};
}

// The bytes that stop a literal's body: its closing quote, the end of the
// line, and white space other than the space, which becomes a space.
constexpr word literalStops(word w) {
  const word ascii = ~w & kHighBits;
  return bytesEqual(w, '"') | bytesEqual(w, '\0') |
         (bytesInRange(w & ~kHighBits, '\t', '\r') & ascii);
}

// The index of the first byte whose high bit is set in `marks` (not 0).
int firstMarked(word marks) { return std::countr_zero(marks) >> 3; }

// The tests agree with the byte tables of rules.h on every byte, in every
// position of a word.
constexpr bool wordTestsAgreeWithTables() {
  for (unsigned c = 0; c < 256; ++c) {
    for (unsigned at = 0; at < 64; at += 8) {
      const word w = word{c} << at;
      const word bit = word{0x80} << at;
      const wordKinds kinds = kindsOfWord(w);
      const unsigned kind = kKinds[c];
      if (((kinds.letters & bit) != 0) != (kind == letterKind) ||
          ((kinds.digits & bit) != 0) != (kind == digitKind) ||
          ((kinds.points & bit) != 0) != (kind == pointKind) ||
          (((kinds.letters | kinds.digits | kinds.points) & bit) != 0) !=
              (kClasses[c] == wordChar)) {
        return false;
      }
      const bool stops =
          c == '"' || c == 0 ||
          (isAsciiWhiteSpace(static_cast<unsigned char>(c)) && c != ' ');
      if (((literalStops(w) & bit) != 0) != stops) return false;
    }
  }
  return true;
}
static_assert(wordTestsAgreeWithTables(),
              "the word-at-a-time tests are the byte classes of rules.h");

// ---------------------------------------------------------------------------
// The scan.

// The category of a run of letters, digits and points of `size` bytes, from
// the kinds of its bytes and its number of points.
tokenCategory wordRunCategory(const char* begin, std::size_t size,
                              unsigned kinds, std::size_t points) {
  const unsigned firstKind = kKinds[static_cast<unsigned char>(*begin)];
  const tokenCategory category = wordCategory(firstKind, kinds, points, size);
  if (category == ID_NAME && size <= kLongestLiteral) {
    const tokenCategory literal = literalCategory({begin, size});
    if (literal != UNKNOWN) return literal;  // a keyword
  }
  return category;
}

// A token that begins with anything but a letter, a digit, a point or a
// double quote is one of the exact-match literals or unrecognised: the
// identifier, number and string rules all need one of those first.
static_assert(wordCategory(otherKind, otherKind, 0, 1) == UNKNOWN &&
                  wordCategory(otherKind,
                               otherKind | letterKind | digitKind | pointKind,
                               1, 2) == UNKNOWN,
              "only letters, digits and points begin identifiers and numbers");

// Scans tokens from p, which stands between two tokens of the line, and
// stores up to `room` of them in `out`. `end` is the end of the line's
// string, where its terminating NUL stands; the line itself ends at its
// first NUL. Returns where it stopped: at the end of the line, or just after
// the last token stored. Returns nullptr when a double quote falls inside a
// token. `stored` is the number of tokens stored.
const char* scanTokens(const char* p, const char* end, scannedToken* out,
                       std::size_t room, std::size_t& stored) {
  std::size_t count = 0;
  while (count < room) {
    const charClass first = classOf(*p);
    if (first == lineEnd) break;
    if (first == blank) {
      ++p;
      continue;
    }
    scannedToken& token = out[count++];
    const char* q = p;
    switch (first) {
      case wordChar: {
        // Letters, digits and points run together, and only they.
        word letters = 0;
        word digits = 0;
        std::size_t pointCount = 0;
        for (;;) {
          if (end - q < 8) {
            for (; kClasses[static_cast<unsigned char>(*q)] == wordChar; ++q) {
              const unsigned kind = kKinds[static_cast<unsigned char>(*q)];
              letters |= kind & letterKind;
              digits |= kind & digitKind;
              pointCount += kind == pointKind ? 1 : 0;
            }
            break;
          }
          const wordKinds kinds = kindsOfWord(loadWord(q));
          const word stops =
              ~(kinds.letters | kinds.digits | kinds.points) & kHighBits;
          // The bytes of the run in this word: all, or those before the
          // first byte that is none of the three.
          const word run =
              stops == 0 ? ~word{0} : (stops & (word{0} - stops)) - 1;
          letters |= kinds.letters & run;
          digits |= kinds.digits & run;
          if ((kinds.points & run) != 0) {
            pointCount +=
                static_cast<std::size_t>(std::popcount(kinds.points & run));
          }
          if (stops != 0) {
            q += firstMarked(stops);
            break;
          }
          q += 8;
        }
        const auto size = static_cast<std::size_t>(q - p);
        const unsigned kinds = (letters != 0 ? unsigned{letterKind} : 0U) |
                               (digits != 0 ? unsigned{digitKind} : 0U) |
                               (pointCount != 0 ? unsigned{pointKind} : 0U);
        token.text = {{p, size}};
        token.category = wordRunCategory(p, size, kinds, pointCount);
        break;
      }
      case quote: {
        // The literal runs through the next double quote; white space in
        // it becomes spaces, and at the end of the line it is closed.
        bool blanks = false;
        ++q;
        for (;;) {
          if (end - q < 8) {
            while (*q != '"' && *q != '\0') {
              blanks = blanks || (*q >= '\t' && *q <= '\r');
              ++q;
            }
            break;
          }
          const word stops = literalStops(loadWord(q));
          if (stops == 0) {
            q += 8;
            continue;
          }
          q += firstMarked(stops);
          if (*q == '"' || *q == '\0') break;
          blanks = true;  // white space other than a space
          ++q;
        }
        const bool closed = *q == '"';
        if (closed) ++q;
        token.text = {{p, static_cast<std::size_t>(q - p)}, blanks, !closed};
        token.category = STRING_LITERAL;
        break;
      }
      default: {
        // Any other token runs until a character that ends it by the
        // spacing rules, or a blank or the end of the line after one.
        charClass current = first;
        for (++q;; ++q) {
          const charClass next = classOf(*q);
          if (next == blank || next == lineEnd ||
              ((kEndings[current] >> next) & 1U) != 0U) {
            break;
          }
          if (next == quote) return nullptr;
          current = next;
        }
        const std::string_view bytes(p, static_cast<std::size_t>(q - p));
        token.text = {bytes};
        token.category = literalCategory(bytes);
        break;
      }
    }
    p = q;
  }
  stored = count;
  return p;
}

// Tokens scanned at a time; a line with more is scanned once to count them
// and once more to store them, so that its vectors get their exact size.
constexpr std::size_t kChunk = 256;

// Fills the line's vectors from the tokens of `line`, scanned into `chunk`.
// Returns false, having touched nothing, when the line is one that the pass
// does not follow.
bool scanLine(const std::string& line, std::vector<std::string>& tokenVect,
              std::vector<tokenCategory>& categoryVect,
              std::array<scannedToken, kChunk>& chunk) {
  const char* const begin = line.c_str();
  const char* const end = begin + line.size();
  std::size_t stored = 0;
  const char* resume =
      scanTokens(begin, end, chunk.data(), chunk.size(), stored);
  if (resume == nullptr) return false;
  std::size_t count = stored;
  const bool longLine = stored == chunk.size();
  if (longLine) {
    // Count the rest; the tokens are scanned again from the line's start
    // once the vectors have their size.
    do {
      resume = scanTokens(resume, end, chunk.data(), chunk.size(), stored);
      if (resume == nullptr) return false;
      count += stored;
    } while (stored == chunk.size());
  }

  tokenVectFiller filler(tokenVect, count);
  categoryVect.clear();
  categoryVect.reserve(count);
  const char* p = begin;
  std::size_t left = count;
  while (left > 0) {
    if (longLine) p = scanTokens(p, end, chunk.data(), chunk.size(), stored);
    for (std::size_t k = 0; k < stored; ++k) {
      const scannedToken& token = chunk[k];
      const std::string& text = filler.put(token.text);
      categoryVect.push_back(token.category);
      if (token.category == UNKNOWN) writeNotice(text);
    }
    left -= stored;
  }
  return true;
}

}  // namespace

void scanProgram(const std::vector<std::string>& linesOfStatements,
                 std::vector<std::vector<std::string>>& vectOfTokenVects,
                 std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  // The vectors already in the tables are kept and refilled, with their
  // strings; a table that is too long loses its last entries, one that is
  // too short gets the others appended.
  const std::size_t lines = linesOfStatements.size();
  if (vectOfTokenVects.size() > lines) vectOfTokenVects.resize(lines);
  if (vectOfCategoryVects.size() > lines) vectOfCategoryVects.resize(lines);
  vectOfTokenVects.reserve(lines);
  vectOfCategoryVects.reserve(lines);
  std::array<scannedToken, kChunk> chunk;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string& line = linesOfStatements[i];
    std::vector<std::string>& tokenVect = i < vectOfTokenVects.size()
                                              ? vectOfTokenVects[i]
                                              : vectOfTokenVects.emplace_back();
    std::vector<tokenCategory>& categoryVect =
        i < vectOfCategoryVects.size() ? vectOfCategoryVects[i]
                                       : vectOfCategoryVects.emplace_back();
    if (!scanLine(line, tokenVect, categoryVect, chunk)) {
      // The character data of a line ends at its first NUL, exactly as it
      // does for the string form of tokenizeLine.
      tokenizeLine(line.c_str(), tokenVect);
      classifyTokens(tokenVect, categoryVect);
    }
  }
}
