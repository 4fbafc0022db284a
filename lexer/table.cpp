// SPDX-License-Identifier: MIT
// table.cpp - the flat token table: a whole text scanned into flat arrays
// that point into it, and what is read back from them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/slow_path.h"

namespace {

using namespace lexer_internal;

// Appends each token of one line to the table, its start counted from the
// text's first byte.
struct flatSink {
  static constexpr bool kCategories = true;

  void begin(std::size_t) {}
  template <typename Token>
  void take(Token&&, tokenCategory category, tokenSpan span) {
    table->tokenStarts.push_back(static_cast<std::uint32_t>(lineStart + span.column));
    table->tokenLengths.push_back(static_cast<std::uint32_t>(span.length));
    table->tokenCategories.push_back(static_cast<std::uint8_t>(category));
  }
  void end() {}

  flatTokenTable* table;
  std::size_t lineStart;
};

// Where a line of the table ends in the text, its line end left out.
std::size_t lineEndOf(const char* text, const flatTokenTable& table,
                      std::size_t line) {
  if (line + 1 >= table.lineStarts.size()) return table.textSize;
  std::size_t end = table.lineStarts[line + 1] - 1;
  if (text[end] == '\n' && end > table.lineStarts[line] &&
      text[end - 1] == '\r') {
    --end;
  }
  return end;
}

// The line that holds a token.
std::size_t lineOfToken(const flatTokenTable& table, std::size_t token) {
  const auto after =
      std::upper_bound(table.lineFirstTokens.begin(),
                       table.lineFirstTokens.end(), token);
  return static_cast<std::size_t>(after - table.lineFirstTokens.begin()) - 1;
}

// The tokens of one line of the table as the report prints them.
std::vector<std::string> textsOfLine(const char* text, const flatTokenTable& table,
                                     std::size_t line) {
  const std::size_t start = table.lineStarts[line];
  const std::string copy(text + start, lineEndOf(text, table, line) - start);
  std::vector<std::string> texts;
  spacedTokens(
      copy.c_str(), true, [](std::string&) {},
      [&texts](std::string& token, std::size_t, tokenSpan) {
        texts.push_back(token);
      });
  return texts;
}

}  // namespace

bool scanText(const char* text, std::size_t size, lineEndRule lineEnds,
              flatTokenTable& table) {
  table.tokenStarts.clear();
  table.tokenLengths.clear();
  table.tokenCategories.clear();
  table.lineStarts.clear();
  table.lineFirstTokens.clear();
  table.textSize = 0;
  if (size > std::numeric_limits<std::uint32_t>::max()) return false;
  table.textSize = size;
  std::string line;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < size && text[end] != '\n' &&
           !(lineEnds == ANY_LINE_END && text[end] == '\r')) {
      ++end;
    }
    std::size_t next = end + 1;
    std::size_t stop = end;
    if (end < size && text[end] == '\n' && end > start &&
        text[end - 1] == '\r') {
      --stop;
    } else if (end < size && text[end] == '\r' && end + 1 < size &&
               text[end + 1] == '\n') {
      ++next;
    }
    table.lineStarts.push_back(static_cast<std::uint32_t>(start));
    table.lineFirstTokens.push_back(
        static_cast<std::uint32_t>(table.tokenStarts.size()));
    line.assign(text + start, stop - start);
    flatSink sink{&table, start};
    scanSlowLine(line.c_str(), sink);
    if (end >= size) break;
    start = next;
  }
  return true;
}

std::string tokenText(const char* text, const flatTokenTable& table,
                      std::size_t token) {
  const std::size_t line = lineOfToken(table, token);
  return textsOfLine(text, table, line)[token - table.lineFirstTokens[line]];
}

void appendNotices(const char* text, const flatTokenTable& table, std::size_t line,
                   std::string& out) {
  const std::size_t first = table.lineFirstTokens[line];
  const std::size_t last = table.lineTokenEnd(line);
  for (std::size_t k = first; k < last; ++k) {
    if (table.category(k) != UNKNOWN) continue;
    out += "\n[";
    out += tokenText(text, table, k);
    out += "]\n";
  }
}

std::string unrecognisedReason(const std::string& token) {
  if (token.empty() || categoryOf(token) != UNKNOWN) return {};
  return "no rule of the language takes this token";
}
