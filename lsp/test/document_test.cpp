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
  for (std::size_t i = 0; i < doc.lineCount(); ++i) lines.emplace_back(doc.line(i));
  return lines;
}

// A line's tokens as "column+length CATEGORY text", for comparing.
std::vector<std::string> tokensOf(const document& doc, std::size_t line) {
  std::vector<std::string> tokens;
  for (std::size_t k = 0; k < doc.tokenCount(line); ++k) {
    const lexer_lsp::lineToken t = doc.token(line, k);
    tokens.push_back(std::to_string(t.column) + "+" + std::to_string(t.length) + " " +
                     categoryLabel(t.category) + " " + doc.tokenText(line, k));
  }
  return tokens;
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
  }
  // Every line is analysed, an empty one and a "." one included.
  const document dot(".\n\nx");
  ASSERT_EQ(dot.lineCount(), 3u);
  EXPECT_EQ(tokensOf(dot, 0), std::vector<std::string>{"0+1 UNKNOWN ."});
  EXPECT_TRUE(tokensOf(dot, 1).empty());
  EXPECT_EQ(tokensOf(dot, 2), std::vector<std::string>{"0+1 ID_NAME x"});
}

// A document is held in blocks of lines; every case puts its odd line end
// or its edit across the seam between two blocks, or at the document's end.
TEST(DocumentBlocks, LinesAndEditsAcrossTheSeamOfTwoBlocks) {
  const std::size_t n = document::kBlockLines;
  const auto lines = [](std::size_t count, const std::string& end) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "v" + std::to_string(i) + " = 1" + end;
    return text;
  };
  const struct {
    const char* name;
    std::string before;
    position start, end;
    std::string text;
  } cases[] = {
      {"a letter in the last line of a block", lines(2 * n, "\n"), {n - 1, 0}, {n - 1, 0}, "q"},
      {"a letter in the first line of the next", lines(2 * n, "\n"), {n, 0}, {n, 0}, "q"},
      {"join the two blocks' lines", lines(2 * n, "\n"), {n - 1, 6}, {n, 0}, ""},
      {"Enter at the seam", lines(2 * n, "\n"), {n, 0}, {n, 0}, "\n"},
      {"Enter in a block's last line", lines(2 * n, "\n"), {n - 1, 3}, {n - 1, 3}, "\n"},
      {"delete all but a line of each of two blocks", lines(3 * n, "\n"), {1, 0}, {2 * n - 1, 0}, ""},
      {"delete a block's lines but its last", lines(3 * n, "\r\n"), {n, 0}, {2 * n - 1, 0}, ""},
      {"a block's lone CR meets a new LF after it", lines(2 * n, "\r"), {n, 0}, {n, 0}, "\n_"},
      {"a block's CRLF is split by text", lines(2 * n, "\r\n"), {n - 1, 6}, {n - 1, 6}, "\r"},
      {"an LF taken out between a lone CR and the next block", lines(2 * n, "\r") + "\n", {n, 0}, {n, 6}, ""},
      {"delete across three blocks", lines(4 * n, "\n"), {n / 2, 2}, {3 * n - 3, 1}, "@\n"},
      {"delete everything after the first block", lines(2 * n, "\n"), {n, 0}, {9 * n, 0}, ""},
      {"delete all", lines(3 * n, "\n"), {0, 0}, {9 * n, 0}, ""},
      {"insert many lines, then a final line end", lines(n, "\n"), {n / 2, 0}, {n / 2, 0}, lines(5 * n, "\r\n")},
      {"at the end after a final line end", lines(n, "\n"), {n, 0}, {n, 0}, "z"},
  };
  for (const auto& c : cases) {
    document doc(c.before);
    std::string model = c.before;
    // The same edit on the text as one string, found by walking it.
    std::size_t offsets[2];
    const position ends[2] = {c.start, c.end};
    for (int e = 0; e < 2; ++e) {
      std::size_t at = 0, line = 0;
      while (line < ends[e].line && at < model.size()) {
        if (model[at] == '\r' && at + 1 < model.size() && model[at + 1] == '\n') ++at;
        if (model[at] == '\n' || model[at] == '\r') ++line;
        ++at;
      }
      std::size_t column = 0;
      while (at < model.size() && model[at] != '\n' && model[at] != '\r' && column < ends[e].character) {
        ++at;
        ++column;
      }
      offsets[e] = at;
    }
    model.replace(offsets[0], offsets[1] - offsets[0], c.text);
    const lexer_lsp::touchedLines touched = doc.replace(c.start, c.end, c.text, positionEncoding::utf8);
    ASSERT_EQ(doc.text(), model) << c.name;
    const document fresh(model);
    ASSERT_EQ(doc.lineCount(), fresh.lineCount()) << c.name;
    EXPECT_EQ(doc.unknownCount(), fresh.unknownCount()) << c.name;
    EXPECT_EQ(doc.semanticTotal(), fresh.semanticTotal()) << c.name;
    for (std::size_t line = 0; line < doc.lineCount(); ++line) {
      ASSERT_EQ(doc.line(line), fresh.line(line)) << c.name << " line " << line;
      ASSERT_EQ(tokensOf(doc, line), tokensOf(fresh, line)) << c.name << " line " << line;
      ASSERT_EQ(doc.unknownsBefore(line), fresh.unknownsBefore(line)) << c.name << " line " << line;
      ASSERT_EQ(doc.semanticBefore(line), fresh.semanticBefore(line)) << c.name << " line " << line;
    }
    // The touched lines hold what the edit changed, and no more than the
    // lines it spans.
    EXPECT_EQ(doc.lineCount() - touched.count, document(c.before).lineCount() - touched.removed) << c.name;
    EXPECT_LE(touched.first, std::min(c.start.line, c.end.line)) << c.name;
  }
}

// A whole text is scanned a piece at a time; the lines and tokens about
// each piece's seam must be those the same text gets when an edit brings
// it in, which scans block by block.
TEST(DocumentBlocks, AWholeTextReadsTheSameAcrossTheSeamOfItsPieces) {
  const std::size_t piece = document::kPieceBytes;
  // Lines of `line` up to `size` bytes or just past, then `tail`.
  const auto text = [](const std::string& line, std::size_t size, const std::string& tail) {
    std::string all;
    while (all.size() < size) all += line;
    return all + tail;
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"LF lines, a line feed just at the seam", text("x = 1\n", piece - 5, "y\n")},
      {"CRLF lines, the seam between CR and LF", text("x @ 1\r\n", piece - 6, "z")},
      {"CRLF lines, the seam on the CR", text("ab\r\n", piece - 2, "q\r\n")},
      {"lone CRs across the seam", text("x = 1\n", piece - 100, text("w\r", 300, "\n_ = 2"))},
      {"no line feed after the seam", text("x = 1 + 2 + 3 + 4\n", piece - 10, text("v\r", 100, ""))},
      {"the text ends at a line feed past the seam", text("abcdef = 123456\n", piece, "")},
      {"a long line over the seam", text("c = 3\n", piece - 20, std::string(4000, 'x') + "\n\"open")},
      {"two pieces and more", text("if (a <= 2) { display \"s\" } // k\n", 2 * piece + 7, "\xC3\xA9")},
  };
  for (const auto& c : cases) {
    const document whole(c.text);
    document edited("");
    edited.replace({0, 0}, {0, 0}, c.text, positionEncoding::utf8);
    ASSERT_EQ(whole.text(), c.text) << c.name;
    ASSERT_EQ(whole.lineCount(), edited.lineCount()) << c.name;
    EXPECT_EQ(whole.unknownCount(), edited.unknownCount()) << c.name;
    EXPECT_EQ(whole.semanticTotal(), edited.semanticTotal()) << c.name;
    for (std::size_t line = 0; line < whole.lineCount(); ++line) {
      ASSERT_EQ(whole.line(line), edited.line(line)) << c.name << " line " << line;
      ASSERT_EQ(whole.tokenCount(line), edited.tokenCount(line)) << c.name << " line " << line;
      for (std::size_t k = 0; k < whole.tokenCount(line); ++k) {
        const lexer_lsp::lineToken a = whole.token(line, k), b = edited.token(line, k);
        ASSERT_TRUE(a.column == b.column && a.length == b.length && a.category == b.category)
            << c.name << " line " << line << " token " << k;
      }
      ASSERT_EQ(whole.unknownsBefore(line), edited.unknownsBefore(line)) << c.name << " line " << line;
      ASSERT_EQ(whole.semanticBefore(line), edited.semanticBefore(line)) << c.name << " line " << line;
    }
  }
}

// Blocks past the budget of tables keep their counts only and are scanned
// again when asked; with some blocks of each kind, everything the document
// answers, and what an edit then makes of it, is what it is with all kept.
TEST(DocumentBlocks, BlocksWithoutTheirTablesAnswerAsThoseWithThem) {
  std::string text;
  for (int i = 0; i < 700; ++i)
    text += i % 7 == 0 ? "_bad @ \"open\r\n" : i % 5 == 0 ? "// \xC3\xA9 note\r" : "x = " + std::to_string(i) + " + y\n";
  for (const std::size_t budget : {std::size_t{0}, std::size_t{20000}}) {
    document some(text, budget);
    document all(text);
    ASSERT_LT(some.overheadBytes(), all.overheadBytes()) << budget;
    const auto same = [&](const char* when) {
      ASSERT_EQ(some.text(), all.text()) << when;
      ASSERT_EQ(some.lineCount(), all.lineCount()) << when;
      EXPECT_EQ(some.unknownCount(), all.unknownCount()) << when;
      EXPECT_EQ(some.semanticTotal(), all.semanticTotal()) << when;
      for (std::size_t line = 0; line < all.lineCount(); ++line) {
        ASSERT_EQ(some.line(line), all.line(line)) << when << " line " << line;
        ASSERT_EQ(tokensOf(some, line), tokensOf(all, line)) << when << " line " << line;
        ASSERT_EQ(some.unknownsBefore(line), all.unknownsBefore(line)) << when << " line " << line;
        ASSERT_EQ(some.semanticBefore(line), all.semanticBefore(line)) << when << " line " << line;
        ASSERT_EQ(some.hasUnknown(line), all.hasUnknown(line)) << when << " line " << line;
        ASSERT_EQ(some.nextLineWithUnknown(line), all.nextLineWithUnknown(line)) << when << " line " << line;
        ASSERT_EQ(some.toClient(line, 5, positionEncoding::utf16), all.toClient(line, 5, positionEncoding::utf16))
            << when << " line " << line;
      }
      // Lines visited in order, across blocks of both kinds.
      std::vector<std::string> visited[2];
      const document* docs[2] = {&some, &all};
      for (int d = 0; d < 2; ++d)
        docs[d]->forLines(0, all.lineCount(), [&](const lexer_lsp::lineView& view) {
          std::string seen(view.text);
          for (std::size_t t = view.firstToken; t < view.endToken; ++t)
            seen += " " + std::to_string(view.token(t).column) + "+" + std::to_string(view.token(t).length);
          visited[d].push_back(seen);
        });
      EXPECT_EQ(visited[0], visited[1]) << when;
    };
    same("opened");
    // An edit across a block with its table and one without, then one
    // that takes out most of the document.
    for (document* doc : {&some, &all}) doc->replace({60, 2}, {200, 3}, "q\r\n@ = 1\n", positionEncoding::utf16);
    same("after an edit across blocks");
    for (document* doc : {&some, &all}) doc->replace({3, 0}, {690, 1}, "", positionEncoding::utf8);
    same("after most is deleted");
  }
}

// Deletes that leave a few lines of each block join them to a neighbour:
// the document keeps blocks of many lines, and reads as a fresh one.
TEST(DocumentBlocks, SmallBlocksLeftByDeletesJoinANeighbour) {
  const std::size_t n = document::kBlockLines;
  std::string text;
  for (std::size_t i = 0; i < 20 * n; ++i) text += "v" + std::to_string(i) + (i % 9 == 0 ? " @\r\n" : " = 1\n");
  document doc(text);
  ASSERT_GE(doc.blockCount(), 20u);
  // Of each block of n lines, all but its first and its last two go, each
  // delete within its block, from the last block back.
  for (std::size_t b = 20; b-- > 0;) doc.replace({b * n + 1, 0}, {b * n + n - 2, 0}, "", positionEncoding::utf8);
  ASSERT_EQ(doc.lineCount(), 3 * 20 + 1);
  // Blocks of a quarter of kBlockLines or more, but for one.
  EXPECT_LE(doc.blockCount(), doc.lineCount() / (n / 4) + 1);
  const document fresh(doc.text());
  for (std::size_t line = 0; line < doc.lineCount(); ++line) {
    ASSERT_EQ(doc.line(line), fresh.line(line)) << "line " << line;
    ASSERT_EQ(tokensOf(doc, line), tokensOf(fresh, line)) << "line " << line;
    ASSERT_EQ(doc.unknownsBefore(line), fresh.unknownsBefore(line)) << "line " << line;
  }
  // Deleted down to nothing, one empty block is left.
  doc.replace({0, 0}, {doc.lineCount(), 0}, "", positionEncoding::utf16);
  EXPECT_EQ(doc.text(), "");
  EXPECT_EQ(doc.lineCount(), 1u);
  EXPECT_EQ(doc.blockCount(), 1u);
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

// The lines an edit reports as touched are the ones whose text it
// changed, whatever the block around them holds.
TEST(DocumentEdits, TheTouchedLinesAreThoseTheEditChanged) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "a" + std::to_string(i) + " = b;\n";
  const struct {
    position start, end;
    std::string text;
    std::size_t first, count, removed;
  } cases[] = {
      {{5, 1}, {5, 1}, "7", 5, 1, 1},
      {{5, 0}, {5, 0}, "\n", 5, 1, 0},        // the old line 5 is now line 6, unchanged
      {{5, 8}, {6, 0}, "", 5, 1, 2},           // two lines joined
      {{2, 0}, {4, 0}, "", 2, 0, 2},           // two lines taken out
  };
  for (const auto& c : cases) {
    document doc(text);
    const lexer_lsp::touchedLines touched = doc.replace(c.start, c.end, c.text, positionEncoding::utf8);
    EXPECT_EQ(touched.first, c.first) << c.start.line << ':' << c.start.character;
    EXPECT_EQ(touched.count, c.count) << c.start.line << ':' << c.start.character;
    EXPECT_EQ(touched.removed, c.removed) << c.start.line << ':' << c.start.character;
  }
}

// A long line with characters of every width: the client's columns of all
// its tokens in one walk equal each one converted alone.
TEST(DocumentPositions, AllColumnsOfALineInOneWalk) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += i % 7 == 0 ? "\xF0\x9F\x98\x80 x " : i % 5 == 0 ? "\xC3\xA9=1 " : "ab+\"\xE4\xB8\xAD\" ";
  const document doc("first\n" + line + "\nlast");
  std::vector<std::size_t> bytes;
  for (std::size_t k = 0; k < doc.tokenCount(1); ++k) {
    bytes.push_back(doc.token(1, k).column);
    bytes.push_back(doc.token(1, k).column + doc.token(1, k).length);
  }
  bytes.push_back(line.size() + 5);  // past the end
  for (const positionEncoding encoding : {positionEncoding::utf8, positionEncoding::utf16}) {
    std::vector<std::size_t> columns = bytes;
    doc.toClient(1, columns, encoding);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      ASSERT_EQ(columns[i], doc.toClient(1, bytes[i], encoding)) << i;
    EXPECT_EQ(doc.toByte(1, columns.back(), encoding), line.size());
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

// Random edits of text with every kind of line end and characters of one
// to four bytes; after each, the document has the model's text, every line
// the tokens, categories and spans of a document opened fresh on it.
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
      doc.replace(a, b, text, encoding);
      ASSERT_EQ(doc.text(), model) << "step " << step;
      const document fresh(model);
      ASSERT_EQ(doc.lineCount(), fresh.lineCount()) << "step " << step;
      for (std::size_t line = 0; line < doc.lineCount(); ++line)
        ASSERT_EQ(tokensOf(doc, line), tokensOf(fresh, line)) << "step " << step << " line " << line;
    }
  }
}

}  // namespace
