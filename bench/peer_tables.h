// SPDX-License-Identifier: MIT
// peer_tables.h - how the flex and re2c peers put a line into the tables:
// the same code for both, so that they differ only in how they find the
// tokens.
//
// A peer scans a line into spans of its input (where a token starts, how
// long it is, its category) held in scratch space that keeps its room from
// line to line; no token is copied while the line is scanned. At the line's
// end the spans are stored: the line's token vector gets exactly the room
// it needs and a string per token built from its span, its category vector
// the same; into tables that hold an earlier scan, the vectors and strings
// there are reused, as scanProgram reuses them. Then the line's notices are
// written by the library's own notice routine, as scanProgram writes them
// once a line is stored.
#ifndef LEXER_BENCH_PEER_TABLES_H
#define LEXER_BENCH_PEER_TABLES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"

struct peerSpan {
  const char* begin;
  std::size_t length;
  tokenCategory category;
};

// Both tables get one entry per line, keeping the vectors they hold.
inline void sizePeerTables(
    std::size_t lines, std::vector<std::vector<std::string>>& tokenTable,
    std::vector<std::vector<tokenCategory>>& categoryTable) {
  tokenTable.resize(lines);
  categoryTable.resize(lines);
}

inline void storePeerLine(const std::vector<peerSpan>& spans,
                          std::vector<std::string>& tokenVect,
                          std::vector<tokenCategory>& categoryVect) {
  const std::size_t count = spans.size();
  const std::size_t reused = count < tokenVect.size() ? count : tokenVect.size();
  if (count <= tokenVect.size()) {
    tokenVect.resize(count);
  } else {
    tokenVect.reserve(count);
  }
  categoryVect.clear();
  categoryVect.reserve(count);
  bool unrecognised = false;
  for (std::size_t k = 0; k < count; ++k) {
    const peerSpan& span = spans[k];
    if (k < reused) {
      tokenVect[k].assign(span.begin, span.length);
    } else {
      tokenVect.emplace_back(span.begin, span.length);
    }
    categoryVect.push_back(span.category);
    unrecognised = unrecognised || span.category == UNKNOWN;
  }
  if (!unrecognised) return;
  for (std::size_t k = 0; k < count; ++k) {
    if (categoryVect[k] == UNKNOWN) {
      lexer_internal::writeNotice(tokenVect[k]);
    }
  }
}

#endif  // LEXER_BENCH_PEER_TABLES_H
