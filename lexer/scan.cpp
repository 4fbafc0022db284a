// SPDX-License-Identifier: MIT
// scan.cpp - the lexical analysis of a whole program: the scanner of
// scanner.h filling the token and category tables line by line.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"
#include "lexer/scanner.h"
#include "lexer/token_vect_filler.h"

namespace {

using namespace lexer_internal;

// Puts each line's tokens and categories into the tables' entries at the
// line's index. The notices of a line's unrecognised tokens are written
// once the line is stored, which keeps them out of the loop over tokens.
struct tableSink {
  static constexpr bool kCategories = true;

  void begin(std::size_t count) {
    filler.start((*tokenTable)[line], count);
    categoryVect = &(*categoryTable)[line];
    categoryVect->clear();
    categoryVect->reserve(count);
    unrecognised = false;
  }

  // The token is a tokenText, or a string to move in.
  template <typename Token>
  void take(Token&& token, tokenCategory category) {
    filler.put(std::forward<Token>(token));
    categoryVect->push_back(category);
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
  std::size_t line = 0;
  tokenVectFiller filler;
  std::vector<tokenCategory>* categoryVect = nullptr;
  bool unrecognised = false;
};

}  // namespace

void scanProgram(const std::vector<std::string>& linesOfStatements,
                 std::vector<std::vector<std::string>>& vectOfTokenVects,
                 std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  // The vectors already in the tables are kept and refilled, with their
  // strings, so that a rescan reuses their room.
  const std::size_t lines = linesOfStatements.size();
  vectOfTokenVects.resize(lines);
  vectOfCategoryVects.resize(lines);
  if (lines == 0) return;
  scanBuffer buffer(kBufferBytes);
  tableSink sink{
      &vectOfTokenVects, &vectOfCategoryVects, 0, {}, nullptr, false};
  scanLines(linesOfStatements, lines, buffer, sink);
}
