// SPDX-License-Identifier: MIT
// document.h - one open text document: its lines, as the protocol splits
// them, and the library's tokens, categories and spans of every line.
#ifndef LEXER_LSP_DOCUMENT_H
#define LEXER_LSP_DOCUMENT_H

#include <cstddef>
#include <cstdint>
#include <string>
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

class document {
 public:
  // The document holding text, every line scanned.
  explicit document(const std::string& text);

  // Replaces the text between start and end (which are clamped to the
  // document, and put in order) with text, and scans again the lines the
  // edit touched; every other line keeps its tokens.
  touchedLines replace(position start, position end, const std::string& text,
                       positionEncoding encoding);
  // Replaces the whole text.
  void replaceAll(const std::string& text);

  std::size_t lineCount() const { return lines_.size(); }
  const std::string& line(std::size_t index) const { return lines_[index]; }
  const std::vector<std::string>& tokens(std::size_t index) const { return tokens_[index]; }
  const std::vector<tokenCategory>& categories(std::size_t index) const { return categories_[index]; }
  const std::vector<tokenSpan>& spans(std::size_t index) const { return spans_[index]; }
  // Whether a line has an unrecognised token: a flat table, which the
  // diagnostics of a large document read without visiting every line's
  // categories.
  bool hasUnknown(std::size_t index) const { return unknown_[index] != 0; }
  // The document's text, line ends included.
  std::string text() const;

  // A byte offset in a line as a client's character offset, and back. An
  // offset past the line's end stands for the end; one inside a character
  // for that character's start.
  std::size_t toClient(std::size_t line, std::size_t byte, positionEncoding encoding) const;
  std::size_t toByte(std::size_t line, std::size_t character, positionEncoding encoding) const;

 private:
  enum lineEnd : std::uint8_t { none, lf, cr, crlf };
  static void split(const std::string& text, std::vector<std::string>& lines,
                    std::vector<lineEnd>& ends);
  static const char* endText(lineEnd end);
  void scanAll();

  std::vector<std::string> lines_;
  std::vector<lineEnd> ends_;
  std::vector<char> ascii_;
  std::vector<char> unknown_;
  std::vector<std::vector<std::string>> tokens_;
  std::vector<std::vector<tokenCategory>> categories_;
  std::vector<std::vector<tokenSpan>> spans_;
};

// Runs the library's scan of lines with its notices on std::cout captured
// and dropped: the server's standard output carries protocol messages only.
void scanQuietly(const std::vector<std::string>& lines,
                 std::vector<std::vector<std::string>>& tokens,
                 std::vector<std::vector<tokenCategory>>& categories,
                 std::vector<std::vector<tokenSpan>>& spans);

}  // namespace lexer_lsp

#endif  // LEXER_LSP_DOCUMENT_H
