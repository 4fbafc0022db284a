// SPDX-License-Identifier: MIT
// document.h - one open text document: its text in blocks of whole lines,
// each block scanned by the library into a flat token table of its own, so
// that an edit rescans and moves only the blocks it touches.
#ifndef LEXER_LSP_DOCUMENT_H
#define LEXER_LSP_DOCUMENT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace lexer_lsp {

// How positions count the characters of a line: in bytes of UTF-8, or in
// UTF-16 code units.
enum class positionEncoding { utf8, utf16 };

struct position {
  std::size_t line = 0;
  std::size_t character = 0;
};

// An edit replaced the lines [first, first + removed) of the document with
// the lines [first, first + count), scanned afresh.
struct touchedLines {
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t removed = 0;
};

// One token of a line: its column and length in bytes of the line, and its
// category. A closing quote given to an unterminated literal has length 0.
struct lineToken {
  std::size_t column;
  std::size_t length;
  tokenCategory category;
};

// The legend index of a category's semantic token type, or -1 for the
// categories that get no semantic token (punctuation, unrecognised).
int tokenTypeOf(tokenCategory category);

// A line as the document holds it: its text, and its tokens, those of
// `table` from firstToken up to endToken, their starts counted from the
// text `start` bytes before the line's.
struct lineView {
  std::size_t index;
  std::string_view text;
  const flatTokenTable* table;
  std::size_t start;
  std::size_t firstToken, endToken;
  bool ascii;
  lineToken token(std::size_t t) const {
    return {table->tokenStarts[t] - start, table->tokenLengths[t], table->category(t)};
  }
};

// The client's offsets of rising byte offsets of a line, in place, in one
// walk of it; an offset past the end stands for the end.
void clientColumns(std::string_view line, bool ascii, std::vector<std::size_t>& bytes,
                   positionEncoding encoding);

class document {
 public:
  // Lines per block: an edit rescans at least this many lines, and the
  // index of blocks has one entry for this many lines.
  static constexpr std::size_t kBlockLines = 64;
  // A whole text is scanned in pieces of about this many bytes, each
  // ended at the first line feed after it, and each piece is cut into
  // blocks.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  // The document holding text, every line scanned; its blocks keep up to
  // tableBudget bytes of tables (see kTableBudget).
  explicit document(std::string_view text, std::size_t tableBudget = kTableBudget);

  // Replaces the text between start and end (which are clamped to the
  // document, and put in order) with text, and scans again the blocks the
  // edit touched; every other block keeps its table. Either the edit is
  // made whole, or (when memory runs out) the document is left as it was.
  touchedLines replace(position start, position end, std::string_view text,
                       positionEncoding encoding);
  // Replaces the whole text.
  void replaceAll(std::string_view text);

  std::size_t lineCount() const { return lineCount_; }
  std::size_t blockCount() const { return blocks_.size(); }
  // A line's text, its line end left out.
  std::string_view line(std::size_t index) const;
  std::size_t tokenCount(std::size_t line) const;
  lineToken token(std::size_t line, std::size_t k) const;
  // A token's text as the report prints it.
  std::string tokenText(std::size_t line, std::size_t k) const;
  // The unrecognised tokens of the whole document, and of the lines before
  // a line: counted per block, so that diagnostics need not visit lines
  // that have none.
  std::size_t unknownCount() const { return unknownTotal_; }
  std::size_t unknownsBefore(std::size_t line) const;
  bool hasUnknown(std::size_t line) const;
  // The first line at or after `line` that has an unrecognised token, or
  // lineCount().
  std::size_t nextLineWithUnknown(std::size_t line) const;
  // The tokens of a line that get a semantic token (legend type >= 0 and
  // a length), per block, and those before a line.
  std::size_t semanticBefore(std::size_t line) const;
  std::size_t semanticTotal() const { return semanticTotal_; }
  std::size_t semanticCount(std::size_t line) const;
  // The last line before `line` with a semantic token, or none (false).
  bool previousSemanticLine(std::size_t line, std::size_t& found) const;
  // The first line at or after `line` with a semantic token, or none.
  bool nextSemanticLine(std::size_t line, std::size_t& found) const;

  // The document's text, line ends included.
  std::string text() const;

  // A byte offset in a line as a client's character offset, and back. An
  // offset past the line's end stands for the end; one inside a character
  // for that character's start.
  std::size_t toClient(std::size_t line, std::size_t byte, positionEncoding encoding) const;
  std::size_t toByte(std::size_t line, std::size_t character, positionEncoding encoding) const;
  // The client's offsets of rising byte offsets of one line, in one walk
  // of it: bytes[i] becomes its client offset, in place.
  void toClient(std::size_t line, std::vector<std::size_t>& bytes,
                positionEncoding encoding) const;

  // Calls visit(const lineView&) for the lines [first, end), in order.
  template <typename Visit>
  void forLines(std::size_t first, std::size_t end, Visit&& visit) const {
    if (first >= end || first >= lineCount_) return;
    place p = find(first);
    for (std::size_t line = first; line < end && p.block < blocks_.size();) {
      const block& b = *blocks_[p.block];
      const flatTokenTable& table = tableOf(b);
      for (; p.line < b.lines && line < end; ++p.line, ++line) {
        const std::size_t start = table.lineStarts[p.line];
        std::size_t stop = b.text.size();
        if (p.line + 1 < table.lineCount()) {
          stop = table.lineStarts[p.line + 1] - 1;
          if (b.text[stop] == '\n' && stop > start && b.text[stop - 1] == '\r') --stop;
        }
        visit(lineView{line, std::string_view(b.text).substr(start, stop - start), &table, start,
                       table.lineFirstTokens[p.line], table.lineTokenEnd(p.line), b.ascii});
      }
      ++p.block;
      p.line = 0;
    }
  }

  // Bytes held beside the text itself: tables, indices, spare room.
  std::size_t overheadBytes() const;

  // A document's blocks keep their tables up to this many bytes of them
  // when it is read whole; the blocks after keep their counts only, and
  // are scanned again, one at a time, when their tokens are asked for.
  // It bounds the memory a large document takes, whatever its tokens.
  static constexpr std::size_t kTableBudget = std::size_t{64} << 20;

 private:
  struct block {
    block() : serial(nextSerial()) {}
    std::string text;     // whole lines with their line ends (the last block's last line may have none)
    flatTokenTable table;  // of text, with the protocol's line ends; empty unless tabled
    bool tabled = true;
    std::uint64_t serial;  // tells a block from one later made where it stood
    std::uint32_t lines = 0;     // lines of the document it holds
    std::uint32_t unknowns = 0;  // unrecognised tokens
    std::uint32_t semantic = 0;  // tokens that get a semantic token
    bool ascii = true;
  };
  struct place {
    std::size_t block;
    std::size_t line;  // in the block
  };

  static void fill(block& b, std::string_view text, bool last, flatTokenTable& scratch);
  static std::uint64_t nextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
  }
  static std::size_t tableBytes(const flatTokenTable& table);
  // A block's table: its own, or the block scanned again into rescan_.
  const flatTokenTable& tableOf(const block& b) const;
  static void slice(const flatTokenTable& piece, std::string_view text, std::size_t firstLine,
                    std::size_t endLine, bool last, block& b);
  static void count(block& b);
  static void build(std::string_view text, std::size_t tableBudget, std::vector<std::unique_ptr<block>>& into);
  static void cut(std::string_view text, bool endsDocument, std::size_t blockLines,
                  std::vector<std::unique_ptr<block>>& into);
  place find(std::size_t line) const;
  std::size_t lineStart(place p) const;
  std::size_t lineEnd(place p) const;
  void reindex(std::size_t from, std::size_t freshEnd);
  void scanFresh(std::string_view text);
  std::size_t semanticOfLine(const block& b, std::size_t line) const;

  // Held by pointer, so that an edit that adds or removes blocks moves
  // pointers only.
  std::vector<std::unique_ptr<block>> blocks_;
  // Entry i: block i's counts, and the sums of those of the blocks before
  // it (where it starts); one entry more at the end, with the totals. Kept
  // in one array, so that a sum up to a line is found without visiting
  // the blocks before it.
  struct blockIndex {
    std::size_t firstLine = 0, unknownsBefore = 0, semanticBefore = 0;
    std::uint32_t lines = 0, unknowns = 0, semantic = 0;
  };
  std::vector<blockIndex> index_;
  std::size_t tableBudget_;
  // The table of the last block without one that was asked for.
  mutable flatTokenTable rescan_;
  mutable const block* rescanned_ = nullptr;
  mutable std::uint64_t rescannedSerial_ = 0;
  std::size_t lineCount_ = 0;
  std::size_t unknownTotal_ = 0;
  std::size_t semanticTotal_ = 0;
};

}  // namespace lexer_lsp

#endif  // LEXER_LSP_DOCUMENT_H
