// SPDX-License-Identifier: MIT
// scan.cpp - the lexical analysis of a whole program: the scanner of
// scanner.h filling the token and category tables line by line.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"
#include "lexer/scanner.h"
#include "lexer/token_vect_filler.h"

namespace {

using namespace lexer_internal;

// Puts each line's tokens and categories, and with kSpans their spans, into
// the tables' entries at the line's index. The notices of a line's
// unrecognised tokens are written once the line is stored, which keeps them
// out of the loop over tokens.
template <bool kSpans>
struct tableSink {
  static constexpr bool kCategories = true;

  void begin(std::size_t count) {
    filler.start((*tokenTable)[line], count);
    categoryVect = &(*categoryTable)[line];
    categoryVect->clear();
    categoryVect->reserve(count);
    if constexpr (kSpans) {
      // Sized first and written through a pointer: no check of room per
      // token.
      std::vector<tokenSpan>& spanVect = (*spanTable)[line];
      spanVect.resize(count);
      nextSpan = spanVect.data();
    }
    unrecognised = false;
  }

  // The token is a foundToken, or a string to move in.
  template <typename Token>
  void take(Token&& token, tokenCategory category, tokenSpan span) {
    filler.put(std::forward<Token>(token));
    categoryVect->push_back(category);
    if constexpr (kSpans) *nextSpan++ = span;
    unrecognised = unrecognised | (category == UNKNOWN);
  }

  void end() {
    if (unrecognised) {
      const std::vector<std::string>& tokenVect = (*tokenTable)[line];
      for (std::size_t k = 0; k < tokenVect.size(); ++k) {
        if ((*categoryVect)[k] == UNKNOWN) writeNotice(tokenVect[k]);
      }
    }
    ++line;
  }

  std::vector<std::vector<std::string>>* tokenTable;
  std::vector<std::vector<tokenCategory>>* categoryTable;
  std::vector<std::vector<tokenSpan>>* spanTable;
  std::size_t line = 0;
  tokenVectFiller filler{};
  std::vector<tokenCategory>* categoryVect = nullptr;
  tokenSpan* nextSpan = nullptr;
  bool unrecognised = false;
};

// The vectors already in the tables are kept and refilled, with their
// strings, so that a rescan reuses their room.
template <bool kSpans>
void scanInto(const std::vector<std::string>& lines,
              std::vector<std::vector<std::string>>& tokenTable,
              std::vector<std::vector<tokenCategory>>& categoryTable,
              std::vector<std::vector<tokenSpan>>* spanTable) {
  tokenTable.resize(lines.size());
  categoryTable.resize(lines.size());
  if (spanTable != nullptr) spanTable->resize(lines.size());
  // A buffer no larger than the program needs, so that scanning a few
  // short lines does not cost a buffer's allocation and its pages.
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < lines.size() && bytes < kBufferBytes; ++k) {
    bytes += lines[k].size() + 1;
  }
  if (bytes == 0) return;
  scanBuffer buffer(std::min(bytes, kBufferBytes));
  tableSink<kSpans> sink{&tokenTable, &categoryTable, spanTable};
  scanLines(lines, lines.size(), buffer, sink);
}

// Whether the program's lines are one of the token table's own entries (the
// only table whose entries are vectors of strings). The scan rewrites those
// entries, and frees them when the table grows or shrinks, so it then reads
// a copy of the lines. std::less orders any two pointers.
bool linesInTable(const std::vector<std::string>& lines,
                  const std::vector<std::vector<std::string>>& tokenTable) {
  const std::less<const std::vector<std::string>*> before;
  const std::vector<std::string>* const entries = tokenTable.data();
  return !before(&lines, entries) &&
         before(&lines, entries + tokenTable.size());
}

}  // namespace

// Both forms read a copy of lines that are an entry of the token table, and
// leave the tables empty, not half filled, when a notice's write to
// std::cout throws (or memory runs out); the exception goes on.
void scanProgram(const std::vector<std::string>& linesOfStatements,
                 std::vector<std::vector<std::string>>& vectOfTokenVects,
                 std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  try {
    if (linesInTable(linesOfStatements, vectOfTokenVects)) {
      const std::vector<std::string> copy(linesOfStatements);
      scanInto<false>(copy, vectOfTokenVects, vectOfCategoryVects, nullptr);
    } else {
      scanInto<false>(linesOfStatements, vectOfTokenVects,
                      vectOfCategoryVects, nullptr);
    }
  } catch (...) {
    vectOfTokenVects.clear();
    vectOfCategoryVects.clear();
    throw;
  }
}

void scanProgram(const std::vector<std::string>& linesOfStatements,
                 std::vector<std::vector<std::string>>& vectOfTokenVects,
                 std::vector<std::vector<tokenCategory>>& vectOfCategoryVects,
                 std::vector<std::vector<tokenSpan>>& vectOfSpanVects) {
  try {
    if (linesInTable(linesOfStatements, vectOfTokenVects)) {
      const std::vector<std::string> copy(linesOfStatements);
      scanInto<true>(copy, vectOfTokenVects, vectOfCategoryVects,
                     &vectOfSpanVects);
    } else {
      scanInto<true>(linesOfStatements, vectOfTokenVects, vectOfCategoryVects,
                     &vectOfSpanVects);
    }
  } catch (...) {
    vectOfTokenVects.clear();
    vectOfCategoryVects.clear();
    vectOfSpanVects.clear();
    throw;
  }
}
