// SPDX-License-Identifier: MIT
// scan_report_fuzzer.cpp - a whole program of arbitrary bytes, split at line
// feeds, through scanProgram and printLexicalInfo. The tables must have the
// right shape, and the report, parsed back, must give the tables again. The
// four-argument scanProgram gives the same tables and notices, and the
// reference's spans, into stale tables and again into its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lexer/lexer.h"
#include "tests/support/expected_output.h"
#include "tests/support/reference_lexer.h"

using fuzzsupport::coutCapture;

namespace {

std::vector<std::string> splitAtLineFeeds(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

tokenCategory categoryOfLabel(std::string_view label) {
  for (int code = 0; code <= UNKNOWN; ++code) {
    if (expectedOutput::kLabels[code] == label) {
      return static_cast<tokenCategory>(code);
    }
  }
  fuzzsupport::fail(__FILE__, __LINE__, "token line with an unknown label");
}

// Reads a report back into tables. Lines are cut at line feeds; no token
// holds a line feed or a tab, so a token line's text ends at its first tab.
void parseReport(const std::string& report,
                 std::vector<std::vector<std::string>>& tokenTable,
                 std::vector<std::vector<tokenCategory>>& categoryTable) {
  FUZZ_CHECK(report.empty() || report.back() == '\n');
  std::vector<std::string> lines = splitAtLineFeeds(report);
  lines.pop_back();  // the empty rest after the last line feed
  std::size_t k = 0;
  while (k < lines.size()) {
    const std::size_t i = tokenTable.size();
    FUZZ_CHECK(lines[k].empty());
    FUZZ_CHECK(k + 1 < lines.size());
    FUZZ_CHECK(lines[k + 1] == expectedOutput::headingText(i));
    k += 2;
    tokenTable.emplace_back();
    categoryTable.emplace_back();
    while (k < lines.size() && !lines[k].empty()) {
      const std::string& tokenLine = lines[k];
      const std::string prefix =
          "Token[" + std::to_string(tokenTable.back().size()) + "]:";
      FUZZ_CHECK(tokenLine.compare(0, prefix.size(), prefix) == 0);
      const std::size_t tabs = tokenLine.find("\t\t", prefix.size());
      FUZZ_CHECK(tabs != std::string::npos);
      tokenTable.back().push_back(
          tokenLine.substr(prefix.size(), tabs - prefix.size()));
      categoryTable.back().push_back(
          categoryOfLabel(std::string_view(tokenLine).substr(tabs + 2)));
      ++k;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::vector<std::string> lines = splitAtLineFeeds(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> linesBefore = lines;

  // Tables with stale entries, which scanProgram must replace.
  std::vector<std::vector<std::string>> tokenTable = {{"old"}, {}, {"a", "b"}};
  std::vector<std::vector<tokenCategory>> categoryTable = {{KEYWORD}};

  coutCapture capture;
  scanProgram(lines, tokenTable, categoryTable);
  const std::string notices = capture.take();
  printLexicalInfo(tokenTable, categoryTable);
  const std::string report = capture.take();
  capture.restore();

  FUZZ_CHECK(lines == linesBefore);
  FUZZ_CHECK(tokenTable.size() == lines.size());
  FUZZ_CHECK(categoryTable.size() == lines.size());
  std::string expectedNotices;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(categoryTable[i].size() == tokenTable[i].size());
    FUZZ_CHECK(tokenTable[i] == reference::tokens(lines[i].c_str()));
    for (std::size_t j = 0; j < tokenTable[i].size(); ++j) {
      FUZZ_CHECK(categoryTable[i][j] ==
                 reference::categoryOf(tokenTable[i][j]));
      if (categoryTable[i][j] == UNKNOWN) {
        expectedNotices += expectedOutput::notice(tokenTable[i][j]);
      }
    }
  }
  // All notices come during the scan, in line order; the report has none.
  FUZZ_CHECK(notices == expectedNotices);

  // A rescan into the tables of the same program, whose strings are
  // overwritten in place, gives the same tables and notices again.
  const std::vector<std::vector<std::string>> firstTokens = tokenTable;
  const std::vector<std::vector<tokenCategory>> firstCategories = categoryTable;
  coutCapture rescan;
  scanProgram(lines, tokenTable, categoryTable);
  FUZZ_CHECK(rescan.take() == notices);
  rescan.restore();
  FUZZ_CHECK(tokenTable == firstTokens);
  FUZZ_CHECK(categoryTable == firstCategories);

  std::vector<std::vector<std::string>> spannedTokens = {{"x"}, {"y", "z"}};
  std::vector<std::vector<tokenCategory>> spannedCategories;
  std::vector<std::vector<tokenSpan>> spans = {{{4, 4}}, {}, {{0, 1}, {2, 9}}};
  for (int scan = 0; scan < 2; ++scan) {
    coutCapture spanned;
    scanProgram(lines, spannedTokens, spannedCategories, spans);
    FUZZ_CHECK(spanned.take() == notices);
    spanned.restore();
    FUZZ_CHECK(spannedTokens == firstTokens);
    FUZZ_CHECK(spannedCategories == firstCategories);
    FUZZ_CHECK(spans.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::vector<tokenSpan> want = reference::spans(lines[i].c_str());
      FUZZ_CHECK(spans[i].size() == want.size());
      for (std::size_t j = 0; j < want.size(); ++j) {
        FUZZ_CHECK(spans[i][j].column == want[j].column &&
                   spans[i][j].length == want[j].length);
      }
    }
  }

  std::vector<std::vector<std::string>> parsedTokens;
  std::vector<std::vector<tokenCategory>> parsedCategories;
  parseReport(report, parsedTokens, parsedCategories);
  FUZZ_CHECK(parsedTokens == tokenTable);
  FUZZ_CHECK(parsedCategories == categoryTable);

  // Tables that disagree: a category table one entry short gives the one
  // table-count message; a line with a category too many gives the blocks
  // of the lines before it, then that line's message, and nothing more.
  std::vector<std::vector<tokenCategory>> shortTable = categoryTable;
  shortTable.pop_back();
  coutCapture again;
  printLexicalInfo(tokenTable, shortTable);
  FUZZ_CHECK(again.take() ==
             "# of token vectors inconsistent with # of category vectors.\n");

  const std::size_t bad = size % lines.size();
  std::vector<std::vector<tokenCategory>> longLine = categoryTable;
  longLine[bad].push_back(static_cast<tokenCategory>(size % 40));
  std::string expected;
  for (std::size_t i = 0; i < bad; ++i) {
    expected += expectedOutput::reportBlock(i, tokenTable[i], categoryTable[i]);
  }
  expected += "Line " + std::to_string(bad) +
              ": # of tokens inconsistent with # of category labels.\n";
  printLexicalInfo(tokenTable, longLine);
  FUZZ_CHECK(again.take() == expected);
  again.restore();
  return 0;
}
