// SPDX-License-Identifier: MIT
#include "lsp/document.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <utility>

namespace lexer_lsp {
namespace {

// A stream buffer that takes every byte and keeps none.
class droppingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

char anyUnknown(const std::vector<tokenCategory>& categories) {
  return std::find(categories.begin(), categories.end(), UNKNOWN) != categories.end() ? 1 : 0;
}

bool allAscii(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// UTF-16 code units of the character whose first byte is lead: two for a
// four-byte sequence, none for a continuation byte (it belongs to the
// character before it), one for everything else, stray bytes included.
std::size_t utf16Units(unsigned char lead) {
  if (lead >= 0x80 && lead < 0xC0) return 0;
  return lead >= 0xF0 ? 2 : 1;
}

}  // namespace

void scanQuietly(const std::vector<std::string>& lines,
                 std::vector<std::vector<std::string>>& tokens,
                 std::vector<std::vector<tokenCategory>>& categories,
                 std::vector<std::vector<tokenSpan>>& spans) {
  droppingBuffer dropped;
  std::streambuf* const saved = std::cout.rdbuf(&dropped);
  scanProgram(lines, tokens, categories, spans);
  std::cout.rdbuf(saved);
}

document::document(const std::string& text) { replaceAll(text); }

void document::replaceAll(const std::string& text) {
  split(text, lines_, ends_);
  scanAll();
}

void document::scanAll() {
  ascii_.assign(lines_.size(), 1);
  for (std::size_t i = 0; i < lines_.size(); ++i) ascii_[i] = allAscii(lines_[i]) ? 1 : 0;
  scanQuietly(lines_, tokens_, categories_, spans_);
  unknown_.resize(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) unknown_[i] = anyUnknown(categories_[i]);
}

void document::split(const std::string& text, std::vector<std::string>& lines,
                     std::vector<lineEnd>& ends) {
  lines.clear();
  ends.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') continue;
    lines.emplace_back(text, start, i - start);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ends.push_back(crlf);
      ++i;
    } else {
      ends.push_back(c == '\n' ? lf : cr);
    }
    start = i + 1;
  }
  // The text after the last line end is the last line, empty or not.
  lines.emplace_back(text, start);
  ends.push_back(none);
}

const char* document::endText(lineEnd end) {
  switch (end) {
    case lf: return "\n";
    case cr: return "\r";
    case crlf: return "\r\n";
    case none: break;
  }
  return "";
}

std::string document::text() const {
  std::string all;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    all += lines_[i];
    all += endText(ends_[i]);
  }
  return all;
}

std::size_t document::toClient(std::size_t line, std::size_t byte,
                               positionEncoding encoding) const {
  const std::string& text = lines_[line];
  byte = std::min(byte, text.size());
  if (encoding == positionEncoding::utf8 || ascii_[line]) return byte;
  std::size_t units = 0;
  for (std::size_t i = 0; i < byte; ++i)
    units += utf16Units(static_cast<unsigned char>(text[i]));
  return units;
}

std::size_t document::toByte(std::size_t line, std::size_t character,
                             positionEncoding encoding) const {
  const std::string& text = lines_[line];
  if (ascii_[line]) return std::min(character, text.size());
  if (encoding == positionEncoding::utf8) {
    std::size_t byte = std::min(character, text.size());
    while (byte > 0 && byte < text.size() &&
           utf16Units(static_cast<unsigned char>(text[byte])) == 0)
      --byte;
    return byte;
  }
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // The character that starts at i, with its continuation bytes.
    std::size_t next = i + 1;
    while (next < text.size() &&
           utf16Units(static_cast<unsigned char>(text[next])) == 0)
      ++next;
    const std::size_t width = utf16Units(static_cast<unsigned char>(text[i]));
    if (units + width > character) break;
    units += width;
    i = next;
  }
  return i;
}

touchedLines document::replace(position start, position end,
                               const std::string& text,
                               positionEncoding encoding) {
  const auto clamp = [&](position p) {
    if (p.line >= lines_.size()) {
      p.line = lines_.size() - 1;
      p.character = lines_.back().size();
    } else {
      p.character = toByte(p.line, p.character, encoding);
    }
    return p;
  };
  start = clamp(start);
  end = clamp(end);
  if (end.line < start.line ||
      (end.line == start.line && end.character < start.character))
    std::swap(start, end);

  // The text of the lines the edit touches, line ends included, as it is
  // after the edit. A lone carriage return that ends the line before the
  // edit joins a line feed the edit puts after it into one line end, so
  // that line is taken in as well.
  std::size_t first = start.line;
  if (start.character == 0 && first > 0 && ends_[first - 1] == cr) --first;
  std::string piece;
  for (std::size_t i = first; i < start.line; ++i) {
    piece += lines_[i];
    piece += endText(ends_[i]);
  }
  piece.append(lines_[start.line], 0, start.character);
  piece += text;
  piece.append(lines_[end.line], end.character);
  const bool lastLine = ends_[end.line] == none;
  piece += endText(ends_[end.line]);

  std::vector<std::string> newLines;
  std::vector<lineEnd> newEnds;
  split(piece, newLines, newEnds);
  // The piece ends with the touched last line's own line end, after which
  // split finds an empty rest: that rest is the start of the next line,
  // which is not part of the piece.
  if (!lastLine) {
    newLines.pop_back();
    newEnds.pop_back();
  }

  std::vector<std::vector<std::string>> newTokens;
  std::vector<std::vector<tokenCategory>> newCategories;
  std::vector<std::vector<tokenSpan>> newSpans;
  scanQuietly(newLines, newTokens, newCategories, newSpans);

  const std::size_t removed = end.line + 1 - first;
  const std::size_t added = newLines.size();
  const std::size_t kept = std::min(removed, added);
  const auto at = [first](auto& v) { return v.begin() + static_cast<std::ptrdiff_t>(first); };
  // Lines replaced one for one are assigned in place; only a change in the
  // number of lines moves the lines after the edit.
  const auto splice = [&](auto& v, auto& fresh) {
    std::move(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(kept), at(v));
    if (removed > added) {
      v.erase(at(v) + static_cast<std::ptrdiff_t>(kept),
              at(v) + static_cast<std::ptrdiff_t>(removed));
    } else if (added > removed) {
      v.insert(at(v) + static_cast<std::ptrdiff_t>(kept),
               std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(kept)),
               std::make_move_iterator(fresh.end()));
    }
  };
  std::vector<char> newAscii(added);
  std::vector<char> newUnknown(added);
  for (std::size_t i = 0; i < added; ++i) {
    newAscii[i] = allAscii(newLines[i]) ? 1 : 0;
    newUnknown[i] = anyUnknown(newCategories[i]);
  }
  splice(lines_, newLines);
  splice(ends_, newEnds);
  splice(ascii_, newAscii);
  splice(unknown_, newUnknown);
  splice(tokens_, newTokens);
  splice(categories_, newCategories);
  splice(spans_, newSpans);
  return {first, added, removed};
}

}  // namespace lexer_lsp
