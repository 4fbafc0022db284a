// SPDX-License-Identifier: MIT
// binding.cpp - the playground page's way into the library.
//
// The page keeps the analysis of its program line by line and asks for the
// analysis of the lines an edit touched only: it writes those lines, joined
// by line feeds, into the input buffer and calls lexerScan, which scans them
// into a flat token table (one line of the table per line given) and writes
// nothing. The page then reads, in place in the module's memory, the
// table's arrays and three more built from it (lexerArray and
// lexerArrayCount, by number):
//   0  the tokens' starts (uint32, bytes from the start of the input)
//   1  the tokens' lengths (uint32, bytes of the input covered)
//   2  the tokens' categories (uint8, a category code each)
//   3  the lines' starts (uint32, bytes from the start of the input)
//   4  the lines' first tokens (uint32)
//   5  where each token's text starts in array 6, one more entry at the end
//      (uint32): the text as the report prints it (tokenText)
//   6  the tokens' texts, one after the other (bytes)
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
// The labels, the headings of report blocks and the reason why a token is
// unrecognised are asked for one by one. Every lexical decision, every
// label and every byte of the report's blocks and notices is the library's.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "lexer/lexer.h"

namespace {

std::string input;
flatTokenTable table;
std::vector<std::uint32_t> textStarts;
std::string texts;
std::vector<std::uint32_t> noticeStarts;
std::string notices;
std::vector<std::uint32_t> reportStarts;
std::string reports;
std::string result;

// Bytes of the heading appendLineReport writes before a block's tokens, for
// the line numbered index.
std::size_t headingSize(std::size_t index) {
  static flatTokenTable empty;
  if (empty.lineCount() == 0) scanText("", 0, LINE_FEED_ENDS, empty);
  std::string heading;
  appendLineReport("", empty, 0, index, heading);
  return heading.size();
}

bool hasQuote(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '"') return true;
  }
  return false;
}

void clearAll() {
  textStarts.clear();
  texts.clear();
  noticeStarts.clear();
  notices.clear();
  reportStarts.clear();
  reports.clear();
}

// The texts of every token of the table, and the notices and blocks of
// every line when asked for.
void fillFromTable(bool withReports) {
  const char* const text = input.data();
  const std::size_t tokens = table.tokenCount();
  textStarts.reserve(tokens + 1);
  for (std::size_t k = 0; k < tokens; ++k) {
    textStarts.push_back(static_cast<std::uint32_t>(texts.size()));
    const char* const start = text + table.tokenStarts[k];
    const std::size_t length = table.tokenLengths[k];
    // Only a string literal's text differs from the bytes it covers, and a
    // token without a double quote is none.
    if (length > 0 && !hasQuote(start, length)) {
      texts.append(start, length);
    } else {
      texts += tokenText(text, table, k);
    }
  }
  textStarts.push_back(static_cast<std::uint32_t>(texts.size()));
  if (!withReports) return;
  const std::size_t heading = headingSize(0);
  std::string block;
  for (std::size_t line = 0; line < table.lineCount(); ++line) {
    noticeStarts.push_back(static_cast<std::uint32_t>(notices.size()));
    appendNotices(text, table, line, notices);
    reportStarts.push_back(static_cast<std::uint32_t>(reports.size()));
    block.clear();
    appendLineReport(text, table, line, 0, block);
    reports.append(block, heading, std::string::npos);
  }
  noticeStarts.push_back(static_cast<std::uint32_t>(notices.size()));
  reportStarts.push_back(static_cast<std::uint32_t>(reports.size()));
}

}  // namespace

extern "C" {

// Makes the input buffer size bytes long and returns it, for the page to
// fill before it calls lexerScan; nullptr when there is no memory for it.
char* lexerInput(std::size_t size) {
  try {
    input.assign(size, '\0');
  } catch (const std::bad_alloc&) {
    input = std::string();
    return nullptr;
  }
  return input.data();
}

// Scans the input buffer: 0 when done, 1 when the text is too long for the
// table's offsets, 2 when memory ran out (the arrays are then empty).
// Arrays 7 to 10 are filled only withReports, and are empty otherwise:
// the page asks for the notices and blocks of the lines it shows.
int lexerScan(int withReports) {
  clearAll();
  try {
    if (!scanText(input.data(), input.size(), LINE_FEED_ENDS, table)) return 1;
    fillFromTable(withReports != 0);
  } catch (const std::bad_alloc&) {
    table = flatTokenTable();
    clearAll();
    return 2;
  }
  return 0;
}

// Array which (0 to 10, see above), and its number of entries.
const void* lexerArray(int which) {
  switch (which) {
    case 0: return table.tokenStarts.data();
    case 1: return table.tokenLengths.data();
    case 2: return table.tokenCategories.data();
    case 3: return table.lineStarts.data();
    case 4: return table.lineFirstTokens.data();
    case 5: return textStarts.data();
    case 6: return texts.data();
    case 7: return noticeStarts.data();
    case 8: return notices.data();
    case 9: return reportStarts.data();
    case 10: return reports.data();
    default: return nullptr;
  }
}
std::size_t lexerArrayCount(int which) {
  switch (which) {
    case 0: return table.tokenStarts.size();
    case 1: return table.tokenLengths.size();
    case 2: return table.tokenCategories.size();
    case 3: return table.lineStarts.size();
    case 4: return table.lineFirstTokens.size();
    case 5: return textStarts.size();
    case 6: return texts.size();
    case 7: return noticeStarts.size();
    case 8: return notices.size();
    case 9: return reportStarts.size();
    case 10: return reports.size();
    default: return 0;
  }
}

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
  result = unrecognisedReason(input.substr(0, size));
  return result.data();
}

std::size_t lexerResultSize() { return result.size(); }
}
