// SPDX-License-Identifier: MIT
// flat_check.h - the flat token table of a text held to the reference lexer
// and to the four-argument scanProgram, for the unit tests and the fuzz
// targets: the lines, every token's start, length, category and text, the
// notices and the report block of every line.
#ifndef LEXER_TESTS_FLAT_CHECK_H
#define LEXER_TESTS_FLAT_CHECK_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "tests/support/expected_output.h"
#include "tests/support/reference_lexer.h"

namespace flatCheck {

// A text's lines as a plain reading of the rule gives them: each line's
// bytes and where it starts.
struct plainLine {
  std::string bytes;
  std::size_t start;
};

inline std::vector<plainLine> splitText(std::string_view text,
                                        lineEndRule rule) {
  std::vector<plainLine> lines;
  std::size_t start = 0;
  for (std::size_t at = 0;; ++at) {
    if (at == text.size()) {
      lines.push_back({std::string(text.substr(start)), start});
      return lines;
    }
    const char c = text[at];
    if (c == '\n') {
      std::size_t end = at;
      if (end > start && text[end - 1] == '\r') --end;
      lines.push_back({std::string(text.substr(start, end - start)), start});
      start = at + 1;
    } else if (c == '\r' && rule == ANY_LINE_END) {
      lines.push_back({std::string(text.substr(start, at - start)), start});
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
      start = at + 1;
    }
  }
}

// The text copied to the very end of a heap block of its exact size, so
// that a sanitizer sees any read past it.
class exactCopy {
 public:
  explicit exactCopy(std::string_view text)
      : block(new char[text.size() == 0 ? 1 : text.size()]),
        at(block.get() + (text.size() == 0 ? 1 : 0)) {
    if (!text.empty()) std::memcpy(block.get(), text.data(), text.size());
  }
  const char* data() const { return at; }

 private:
  std::unique_ptr<char[]> block;
  const char* at;
};

// Sends std::cout into a string for as long as it lives.
class quietCout {
 public:
  quietCout() : old(std::cout.rdbuf(sink.rdbuf())) {}
  ~quietCout() { std::cout.rdbuf(old); }
  quietCout(const quietCout&) = delete;
  quietCout& operator=(const quietCout&) = delete;
  std::string text() const { return sink.str(); }

 private:
  std::ostringstream sink;
  std::streambuf* old;
};

// Empty when two tables hold the same five arrays, else the first array
// that differs and its first differing row, or the rows each has.
inline std::string tableDifference(const flatTokenTable& a,
                                   const flatTokenTable& b) {
  std::ostringstream why;
  const auto differs = [&why](const char* name, const auto& x, const auto& y) {
    if (x == y) return false;
    const std::size_t common = std::min(x.size(), y.size());
    std::size_t row = 0;
    while (row < common && x[row] == y[row]) ++row;
    why << name;
    if (row < common) {
      why << " differ at row " << row << ": " << +x[row] << " and " << +y[row];
    } else {
      why << " have " << x.size() << " and " << y.size() << " rows";
    }
    return true;
  };
  if (differs("tokenStarts", a.tokenStarts, b.tokenStarts) ||
      differs("tokenLengths", a.tokenLengths, b.tokenLengths) ||
      differs("tokenCategories", a.tokenCategories, b.tokenCategories) ||
      differs("lineStarts", a.lineStarts, b.lineStarts) ||
      differs("lineFirstTokens", a.lineFirstTokens, b.lineFirstTokens)) {
    return why.str();
  }
  return {};
}

// Empty when `table`, filled by scanText from the text, agrees with the
// reference and with scanProgram; else what differs first.
inline std::string mismatch(std::string_view text, lineEndRule rule,
                            const char* data, const flatTokenTable& table) {
  const std::vector<plainLine> lines = splitText(text, rule);
  std::ostringstream why;
  if (table.lineCount() != lines.size() ||
      table.lineFirstTokens.size() != lines.size() ||
      table.textSize != text.size() ||
      table.tokenLengths.size() != table.tokenCount() ||
      table.tokenCategories.size() != table.tokenCount()) {
    why << "the table has " << table.lineCount() << " lines, "
        << table.tokenCount() << " tokens, text size " << table.textSize
        << "; the text has " << lines.size() << " lines";
    return why.str();
  }
  std::vector<std::string> programLines;
  for (const plainLine& line : lines) programLines.push_back(line.bytes);
  std::vector<std::vector<std::string>> tokens;
  std::vector<std::vector<tokenCategory>> categories;
  std::vector<std::vector<tokenSpan>> spans;
  {
    quietCout quiet;
    scanProgram(programLines, tokens, categories, spans);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto expected = reference::tokensWithSpans(lines[i].bytes.c_str());
    const std::size_t first = table.lineFirstTokens[i];
    const std::size_t end = table.lineTokenEnd(i);
    why.str(std::string());
    why << "line " << i << " (start " << lines[i].start << "): ";
    if (table.lineStarts[i] != lines[i].start) {
      why << "starts at " << table.lineStarts[i];
      return why.str();
    }
    if (end < first || end - first != expected.size() ||
        tokens[i].size() != expected.size()) {
      why << (end - first) << " tokens in the table, " << tokens[i].size()
          << " from scanProgram, " << expected.size() << " expected";
      return why.str();
    }
    std::string notices;
    std::vector<tokenCategory> wanted;
    for (std::size_t j = 0; j < expected.size(); ++j) {
      const std::size_t k = first + j;
      const tokenSpan span = expected[j].span;
      const tokenCategory category = reference::categoryOf(expected[j].text);
      wanted.push_back(category);
      if (category == UNKNOWN) notices += expectedOutput::notice(expected[j].text);
      if (table.tokenStarts[k] != lines[i].start + span.column ||
          table.tokenLengths[k] != span.length ||
          table.category(k) != category) {
        why << "token " << j << " is " << table.tokenStarts[k] << "+"
            << table.tokenLengths[k] << " category "
            << int{table.tokenCategories[k]} << ", expected "
            << lines[i].start + span.column << "+" << span.length
            << " category " << category;
        return why.str();
      }
      if (spans[i][j].column != span.column ||
          spans[i][j].length != span.length || categories[i][j] != category ||
          tokens[i][j] != expected[j].text) {
        why << "scanProgram differs from the reference at token " << j;
        return why.str();
      }
      // tokenText counts the quotes of its line before a token that
      // begins with one: on long lines, some.
      const bool sampled = expected.size() < 512 || j < 64 ||
                           j + 64 > expected.size() || j % 61 == 0;
      if (sampled && tokenText(data, table, k) != expected[j].text) {
        why << "tokenText of token " << j << " is '"
            << tokenText(data, table, k) << "', expected '"
            << expected[j].text << "'";
        return why.str();
      }
    }
    std::string gotNotices = "old";
    appendNotices(data, table, i, gotNotices);
    if (gotNotices != "old" + notices) {
      why << "appendNotices gave '" << gotNotices << "'";
      return why.str();
    }
    std::string block = "old";
    appendLineReport(data, table, i, i + 7, block);
    if (block != "old" + expectedOutput::reportBlock(i + 7, tokens[i], wanted)) {
      why << "appendLineReport gave '" << block << "'";
      return why.str();
    }
  }
  return {};
}

// Scans the text, from an exact-size copy, into `table` (which may hold
// another text's analysis) and checks it; also that the scan wrote nothing.
inline std::string scanAndCheck(std::string_view text, lineEndRule rule,
                                flatTokenTable& table) {
  const exactCopy copy(text);
  std::string written;
  bool scanned = false;
  {
    quietCout quiet;
    scanned = scanText(copy.data(), text.size(), rule, table);
    written = quiet.text();
  }
  if (!scanned) return "scanText returned false";
  if (!written.empty()) return "scanText wrote '" + written + "'";
  return mismatch(text, rule, copy.data(), table);
}

}  // namespace flatCheck

#endif  // LEXER_TESTS_FLAT_CHECK_H
