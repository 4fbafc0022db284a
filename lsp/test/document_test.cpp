// SPDX-License-Identifier: MIT
// A document's lines, its edits and its positions, against a plain model:
// the text as one string, edited at byte offsets found from scratch.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "lsp/document.h"
#include "lsp/server.h"

namespace {

using lexer_lsp::document;
using lexer_lsp::position;
using lexer_lsp::positionEncoding;

std::vector<std::string> linesOf(const document& doc) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < doc.lineCount(); ++i) lines.push_back(doc.line(i));
  return lines;
}

TEST(DocumentLines, SplitAtLfCrlfAndALoneCr) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n", {"a", ""}},
      {"\r", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\n\n", {"a", "", ""}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) {
    const document doc(c.text);
    EXPECT_EQ(linesOf(doc), c.lines) << c.text;
    EXPECT_EQ(doc.text(), c.text);
    // Every line is analysed, an empty one and a "." one included.
    for (std::size_t i = 0; i < doc.lineCount(); ++i)
      EXPECT_EQ(doc.tokens(i).size(), doc.spans(i).size());
  }
  const document dot(".\n\nx");
  ASSERT_EQ(dot.lineCount(), 3u);
  EXPECT_EQ(dot.tokens(0), std::vector<std::string>{"."});
  EXPECT_EQ(dot.categories(0), std::vector<tokenCategory>{UNKNOWN});
  EXPECT_TRUE(dot.tokens(1).empty());
}

TEST(DocumentEdits, ReplaceTheRangeAndJoinLineEndsAsTheTextNowReads) {
  const struct {
    const char* name;
    std::string before;
    position start, end;
    std::string text;
    std::string after;
    std::size_t lines;
  } cases[] = {
      {"insert in a line", "ab\ncd", {1, 1}, {1, 1}, "x", "ab\ncxd", 2},
      {"delete a line end", "ab\ncd", {0, 2}, {1, 0}, "", "abcd", 1},
      {"insert lines", "ab\ncd", {0, 1}, {0, 1}, "1\r\n2\r3\n", "a1\r\n2\r3\nb\ncd", 5},
      {"a lone CR before a new LF becomes CRLF", "a\rb", {1, 0}, {1, 0}, "\n", "a\r\nb", 2},
      {"a new CR before an LF becomes CRLF", "a\nb", {0, 1}, {0, 1}, "\r", "a\r\nb", 2},
      {"deleting what stood between CR and LF joins them", "a\rx\nb", {1, 0}, {1, 1}, "", "a\r\nb", 2},
      {"replace everything", "a\nb\nc", {0, 0}, {2, 1}, "z", "z", 1},
      {"a range in reverse", "abcd", {0, 3}, {0, 1}, "-", "a-d", 1},
      {"past the end of a line", "ab\ncd", {0, 9}, {0, 99}, "!", "ab!\ncd", 2},
      {"past the last line", "ab\ncd", {7, 0}, {9, 0}, "\ne", "ab\ncd\ne", 3},
      {"at the end after a final line end", "ab\n", {1, 0}, {1, 0}, "c", "ab\nc", 2},
      {"delete the final line end", "ab\n", {0, 2}, {1, 0}, "", "ab", 1},
  };
  for (const auto& c : cases) {
    document doc(c.before);
    doc.replace(c.start, c.end, c.text, positionEncoding::utf8);
    EXPECT_EQ(doc.text(), c.after) << c.name;
    EXPECT_EQ(doc.lineCount(), c.lines) << c.name;
    const document fresh(c.after);
    EXPECT_EQ(linesOf(doc), linesOf(fresh)) << c.name;
  }
}

// Only the lines an edit touches are scanned again: the others keep their
// token vectors, the very same ones.
TEST(DocumentEdits, LinesTheEditDoesNotTouchKeepTheirTokens) {
  std::string text;
  for (int i = 0; i < 10; ++i) {
    text += 'a';
    text += std::to_string(i);
    text += " = b;\n";
  }
  document doc(text);
  std::vector<const std::string*> before;
  for (std::size_t i = 0; i < doc.lineCount(); ++i)
    before.push_back(doc.tokens(i).empty() ? nullptr : doc.tokens(i).data());
  const lexer_lsp::touchedLines touched = doc.replace({5, 1}, {5, 1}, "7", positionEncoding::utf8);
  EXPECT_EQ(touched.first, 5u);
  EXPECT_EQ(touched.count, 1u);
  EXPECT_EQ(doc.tokens(5).front(), "a75");
  for (std::size_t i = 0; i < doc.lineCount(); ++i) {
    if (i == 5) continue;
    EXPECT_EQ(doc.tokens(i).empty() ? nullptr : doc.tokens(i).data(), before[i]) << "line " << i;
  }
}

TEST(DocumentPositions, Utf16UnitsAndBytes) {
  // a, U+1F600 (4 bytes, 2 units), U+00E9 (2 bytes), U+4E2D (3 bytes), b
  const document doc("a\xF0\x9F\x98\x80\xC3\xA9\xE4\xB8\xAD" "b");
  const struct {
    std::size_t byte, unit;
  } pairs[] = {{0, 0}, {1, 1}, {5, 3}, {7, 4}, {10, 5}, {11, 6}};
  for (const auto& p : pairs) {
    EXPECT_EQ(doc.toClient(0, p.byte, positionEncoding::utf16), p.unit) << p.byte;
    EXPECT_EQ(doc.toByte(0, p.unit, positionEncoding::utf16), p.byte) << p.unit;
    EXPECT_EQ(doc.toClient(0, p.byte, positionEncoding::utf8), p.byte);
  }
  EXPECT_EQ(doc.toByte(0, 2, positionEncoding::utf16), 1u) << "inside the surrogate pair";
  EXPECT_EQ(doc.toByte(0, 3, positionEncoding::utf8), 1u) << "inside the four bytes";
  EXPECT_EQ(doc.toByte(0, 9, positionEncoding::utf8), 7u) << "inside the three bytes";
  EXPECT_EQ(doc.toByte(0, 60, positionEncoding::utf16), 11u);
  EXPECT_EQ(doc.toByte(0, 60, positionEncoding::utf8), 11u);
}

// The model: the text as one string; a position becomes a byte offset by
// finding the line's start and walking its code points.
std::size_t modelOffset(const std::string& text, position p, positionEncoding encoding) {
  std::size_t start = 0;
  std::size_t line = 0;
  while (line < p.line) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) return text.size();
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++line;
  }
  std::size_t lineEnd = text.find_first_of("\r\n", start);
  if (lineEnd == std::string::npos) lineEnd = text.size();
  std::size_t at = start;
  std::size_t counted = 0;
  while (at < lineEnd) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t units = encoding == positionEncoding::utf8 ? bytes : bytes == 4 ? 2 : 1;
    if (counted + units > p.character) break;
    counted += units;
    at += bytes;
  }
  return at;
}

bool sameSpans(const std::vector<tokenSpan>& a, const std::vector<tokenSpan>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].column != b[i].column || a[i].length != b[i].length) return false;
  return true;
}

// Random edits of text with every kind of line end and characters of one
// to four bytes; after each, the document has the model's text, every line
// the tokens, categories and spans of a document opened fresh on it, and
// the semantic tokens kept edit by edit are those encoded afresh.
TEST(DocumentEdits, RandomEditsMatchTheModelAndAFreshScan) {
  const std::vector<std::string> pieces = {"x", "=", "3", " ", "\t", "\"", "_", "if", "<=", "//",
                                           "\n", "\r", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD",
                                           "\xF0\x9F\x98\x80", ".", "1a", "!"};
  for (const positionEncoding encoding : {positionEncoding::utf8, positionEncoding::utf16}) {
    std::mt19937 random(encoding == positionEncoding::utf8 ? 1u : 2u);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    std::string model;
    for (int i = 0; i < 60; ++i) model += pieces[pick(pieces.size() - 1)];
    document doc(model);
    lexer_lsp::semanticTokensCache kept;
    kept.rebuild(doc, encoding);
    for (int step = 0; step < 400; ++step) {
      const std::size_t lines = doc.lineCount();
      const position a{pick(lines), pick(8)};
      const position b{pick(1) ? a.line : pick(lines), pick(8)};
      std::string text;
      for (std::size_t n = pick(3); n > 0; --n) text += pieces[pick(pieces.size() - 1)];
      std::size_t from = modelOffset(model, a, encoding);
      std::size_t to = modelOffset(model, b, encoding);
      if (to < from) std::swap(from, to);
      model.replace(from, to - from, text);
      kept.update(doc, encoding, doc.replace(a, b, text, encoding));
      ASSERT_EQ(doc.text(), model) << "step " << step;
      ASSERT_EQ(kept.data(), lexer_lsp::encodeSemanticTokens(doc, encoding)) << "step " << step;
      const document fresh(model);
      ASSERT_EQ(doc.lineCount(), fresh.lineCount()) << "step " << step;
      for (std::size_t line = 0; line < doc.lineCount(); ++line) {
        ASSERT_EQ(doc.tokens(line), fresh.tokens(line)) << "step " << step << " line " << line;
        ASSERT_EQ(doc.categories(line), fresh.categories(line));
        ASSERT_TRUE(sameSpans(doc.spans(line), fresh.spans(line)));
      }
    }
  }
}

}  // namespace
