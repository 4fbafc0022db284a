// SPDX-License-Identifier: MIT
// flat_peers.h - the re2c and flex peers filling the flat token table, as
// yardsticks for scanText: the same five arrays, filled by a generated
// scanner the way its users feed it.
#ifndef LEXER_BENCH_FLAT_PEERS_H
#define LEXER_BENCH_FLAT_PEERS_H

#include <cstddef>
#include <cstdint>
#include <limits>

#include "lexer/lexer.h"

// Each fills `table` with the analysis of the `size` bytes at `text`, lines
// ended by a line feed (a carriage return before it is white space), as
// scanText does with LINE_FEED_ENDS: per token its offset in the text, its
// length and its category; per line its offset and its first token; the
// table's room is kept and reused. They write nothing. The token rules are
// those of the peers that fill the vector tables (see flex_scanner.l),
// close to the library's but not the same in corner cases; on the
// generated benchmark programs they build the library's table, which
// bench_lexer checks before it measures. Both return false, the table
// emptied, for a text of 2^32 bytes or more.
//
// re2c scans the text in place and stops at the NUL that must follow it
// (text[size] == '\0', as std::string::c_str() gives it).
bool re2cFlatScanText(const char* text, std::size_t size,
                      flatTokenTable& table);
// flex gets the text in slices of whole lines of about 128 KB, each copied
// into one buffer with the two NULs flex asks for and handed over with
// yy_scan_buffer.
bool flexFlatScanText(const char* text, std::size_t size,
                      flatTokenTable& table);

// What both peers do with the table around their scanners.
namespace flat_peer {

// Empties the table, keeping its room, and opens its first line; false for
// a text too long for 32-bit offsets.
inline bool start(flatTokenTable& table, std::size_t size) {
  table.tokenStarts.clear();
  table.tokenLengths.clear();
  table.tokenCategories.clear();
  table.lineStarts.clear();
  table.lineFirstTokens.clear();
  table.textSize = 0;
  if (size > std::numeric_limits<std::uint32_t>::max()) return false;
  table.textSize = size;
  table.lineStarts.push_back(0);
  table.lineFirstTokens.push_back(0);
  return true;
}

inline void token(flatTokenTable& table, std::size_t offset,
                  std::size_t length, int category) {
  table.tokenStarts.push_back(static_cast<std::uint32_t>(offset));
  table.tokenLengths.push_back(static_cast<std::uint32_t>(length));
  table.tokenCategories.push_back(static_cast<std::uint8_t>(category));
}

// A line starts at `offset`, just after a line feed.
inline void line(flatTokenTable& table, std::size_t offset) {
  table.lineStarts.push_back(static_cast<std::uint32_t>(offset));
  table.lineFirstTokens.push_back(
      static_cast<std::uint32_t>(table.tokenStarts.size()));
}

}  // namespace flat_peer

#endif  // LEXER_BENCH_FLAT_PEERS_H
