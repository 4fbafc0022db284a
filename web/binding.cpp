// SPDX-License-Identifier: MIT
// binding.cpp - the playground page's way into the library.
//
// The page keeps the analysis of its program line by line and asks for the
// analysis of the lines an edit touched only: it writes those lines, joined
// by line feeds, into the input buffer and calls lexerScan, which scans them
// into a flat token table (one line of the table per line given), keeps the
// table and the arrays below as one scan, and returns the scan's number.
// The page reads the arrays in place in the module's memory (lexerArray and
// lexerArrayCount, by scan and number) for as long as it keeps a line of
// the scan, and then lets the scan go (lexerRelease):
//   0  the tokens' starts (uint32, bytes from the start of the input)
//   1  the tokens' lengths (uint32, bytes of the input covered)
//   2  the tokens' categories (uint8, a category code each)
//   3  the lines' starts (uint32, bytes from the start of the input)
//   4  the lines' first tokens (uint32)
//   5, 6 (empty: the tokens' texts are asked for by range, below)
//   7  where each line's notices start in array 8, one more at the end
//      (uint32)
//   8  the notices of each line, as the console program writes them
//      (appendNotices; bytes)
//   9  where each line's report block starts in array 10, one more at the
//      end (uint32)
//   10 each line's report block with its heading left out (the heading
//      holds the line's number in the report, which the page knows and the
//      scan does not): its token lines, as appendLineReport writes them
//      (bytes)
//   11 each line's number of unrecognised tokens (uint32)
//   12 the scan's number of tokens of each category, by code (uint32)
// The texts of a line's tokens, as the report prints them (appendTokenTexts),
// are made when the page asks for them (lexerTokenTexts), from the scan's copy
// of its input: the page shows few lines at a time. The labels, the
// headings of report blocks and the reason why a token is unrecognised
// are asked for one by one. Every lexical decision, every
// label and every byte of the report's blocks and notices is the library's.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lexer/lexer.h"

namespace {

// The input buffer: capacity bytes, of which the page fills the first ones.
std::unique_ptr<char[]> input;
std::size_t inputCapacity = 0;
std::string result;
std::vector<std::uint32_t> resultStarts;
std::vector<std::size_t> textStarts;  // appendTokenTexts's, made resultStarts

// The number of category codes, the last one that of an unrecognised token.
constexpr std::size_t CATEGORY_CODES = UNKNOWN + 1;

struct scan {
  std::string input;
  flatTokenTable table;
  std::vector<std::uint32_t> noticeStarts;
  std::string notices;
  std::vector<std::uint32_t> reportStarts;
  std::string reports;
  std::vector<std::uint32_t> unrecognised;
  std::vector<std::uint32_t> categoryCounts = std::vector<std::uint32_t>(CATEGORY_CODES);
};
// The scans the page keeps, by number.
std::map<int, std::unique_ptr<scan>> scans;
int lastScan = 0;

// Bytes of the heading appendLineReport writes before a block's tokens, for
// the line numbered index.
std::size_t headingSize(std::size_t index) {
  static flatTokenTable empty;
  if (empty.lineCount() == 0) scanText("", 0, LINE_FEED_ENDS, empty);
  std::string heading;
  appendLineReport("", empty, 0, index, heading);
  return heading.size();
}

// Each line's number of unrecognised tokens, the counts by category, and
// the notices and blocks of every line when asked for.
void fillFromTable(scan& into, bool withReports) {
  const char* const text = into.input.data();
  const flatTokenTable& table = into.table;
  const std::size_t tokens = table.tokenCount();
  const std::size_t lines = table.lineCount();
  into.unrecognised.assign(lines, 0);
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t end = line + 1 < lines ? table.lineFirstTokens[line + 1] : tokens;
    std::uint32_t count = 0;
    for (std::size_t k = table.lineFirstTokens[line]; k < end; ++k) {
      const std::uint8_t code = table.tokenCategories[k];
      if (code < CATEGORY_CODES) ++into.categoryCounts[code];
      if (code == UNKNOWN) ++count;
    }
    into.unrecognised[line] = count;
  }
  if (!withReports) return;
  const std::size_t heading = headingSize(0);
  std::string block;
  for (std::size_t line = 0; line < lines; ++line) {
    into.noticeStarts.push_back(static_cast<std::uint32_t>(into.notices.size()));
    appendNotices(text, table, line, into.notices);
    into.reportStarts.push_back(static_cast<std::uint32_t>(into.reports.size()));
    block.clear();
    appendLineReport(text, table, line, 0, block);
    into.reports.append(block, heading, std::string::npos);
  }
  into.noticeStarts.push_back(static_cast<std::uint32_t>(into.notices.size()));
  into.reportStarts.push_back(static_cast<std::uint32_t>(into.reports.size()));
}

const scan* scanNumbered(int number) {
  const auto found = scans.find(number);
  return found == scans.end() ? nullptr : found->second.get();
}

// An array of a scan where it lies, and its number of entries.
struct arrayView {
  const void* data = nullptr;
  std::size_t count = 0;
};

template <typename Array>
arrayView viewOf(const Array& array) {
  return {array.data(), array.size()};
}

arrayView arrayOf(int number, int which) {
  const scan* const from = scanNumbered(number);
  if (from == nullptr) return {};
  const flatTokenTable& table = from->table;
  switch (which) {
    case 0: return viewOf(table.tokenStarts);
    case 1: return viewOf(table.tokenLengths);
    case 2: return viewOf(table.tokenCategories);
    case 3: return viewOf(table.lineStarts);
    case 4: return viewOf(table.lineFirstTokens);
    case 7: return viewOf(from->noticeStarts);
    case 8: return viewOf(from->notices);
    case 9: return viewOf(from->reportStarts);
    case 10: return viewOf(from->reports);
    case 11: return viewOf(from->unrecognised);
    case 12: return viewOf(from->categoryCounts);
    default: return {};
  }
}

}  // namespace

extern "C" {

// An input buffer of at least capacity bytes, for the page to fill before
// it calls lexerScan; nullptr when there is no memory for it.
char* lexerInput(std::size_t capacity) {
  if (capacity > inputCapacity || input == nullptr) {
    input.reset();
    inputCapacity = 0;
    try {
      input.reset(new char[capacity == 0 ? 1 : capacity]);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    inputCapacity = capacity;
  }
  return input.get();
}

// Scans the first size bytes of the input buffer into a new scan and
// returns its number (1 or more); -1 when the text is too long for the
// table's offsets, -2 when memory ran out (nothing is kept then). Arrays 7
// to 10 are filled only withReports, and are empty otherwise: the page asks
// for the notices and blocks of the lines it shows.
int lexerScan(int withReports, std::size_t size) {
  if (size > inputCapacity) return -2;
  try {
    auto made = std::make_unique<scan>();
    made->input.assign(input.get(), size);
    if (!scanText(made->input.data(), size, LINE_FEED_ENDS, made->table)) return -1;
    fillFromTable(*made, withReports != 0);
    const int number = ++lastScan;
    scans.emplace(number, std::move(made));
    return number;
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

// Lets scan number go: the page reads none of its arrays again.
void lexerRelease(int number) { scans.erase(number); }

// Array which (0 to 12, see above) of scan number, and its number of
// entries.
const void* lexerArray(int number, int which) {
  return arrayOf(number, which).data;
}
std::size_t lexerArrayCount(int number, int which) {
  return arrayOf(number, which).count;
}

// The texts of tokens first to end (not included) of scan number, one
// after the other: their size is lexerResultSize(), and where each starts,
// with one more entry at the end, is at lexerResultStarts(). The page asks
// for a line's tokens, or for those of a long line that it shows. Null for
// tokens the scan does not have.
const char* lexerTokenTexts(int number, std::size_t first, std::size_t end) {
  const scan* const from = scanNumbered(number);
  result.clear();
  resultStarts.clear();
  if (from == nullptr || first > end || end > from->table.tokenCount()) return nullptr;
  textStarts.clear();
  textStarts.reserve(end - first);
  appendTokenTexts(from->input.data(), from->table, first, end, result, textStarts);
  resultStarts.assign(textStarts.begin(), textStarts.end());
  resultStarts.push_back(static_cast<std::uint32_t>(result.size()));
  return result.data();
}
const std::uint32_t* lexerResultStarts() { return resultStarts.data(); }

// The label of a category code, NUL-terminated.
const char* lexerLabel(int code) {
  return categoryLabel(static_cast<tokenCategory>(code));
}

// The heading of the report block of the line numbered index, with the
// line feeds around it; its size is lexerResultSize().
const char* lexerBlockHeading(std::size_t index) {
  static flatTokenTable empty;
  if (empty.lineCount() == 0) scanText("", 0, LINE_FEED_ENDS, empty);
  result.clear();
  appendLineReport("", empty, 0, index, result);
  return result.data();
}

// Why the token whose text is the size bytes at the start of the input
// buffer is unrecognised (empty for a token that has a category); its size
// is lexerResultSize().
const char* lexerReason(std::size_t size) {
  result = unrecognisedReason(std::string(input.get(), size <= inputCapacity ? size : 0));
  return result.data();
}

std::size_t lexerResultSize() { return result.size(); }
}
