// SPDX-License-Identifier: MIT
#include "lsp/document.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace lexer_lsp {
namespace {

// A block taken from an edit holds up to twice the lines of a fresh one
// before it is cut, so that typing Enter in a block does not split it.
constexpr std::size_t kEditedBlockLines = 2 * document::kBlockLines;
// A block is also cut after this many bytes at a line end.
constexpr std::size_t kBlockBytes = std::size_t{16} << 10;

// UTF-16 code units of the character whose first byte is lead: two for a
// four-byte sequence, none for a continuation byte (it belongs to the
// character before it), one for everything else, stray bytes included.
std::size_t utf16Units(unsigned char lead) {
  if (lead >= 0x80 && lead < 0xC0) return 0;
  return lead >= 0xF0 ? 2 : 1;
}

bool allAscii(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool endsWithLineEnd(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

}  // namespace

int tokenTypeOf(tokenCategory category) {
  switch (category) {
    case KEYWORD: return 0;
    case ID_NAME: return 1;
    case NUMERICAL_LITERAL: return 2;
    case STRING_LITERAL: return 3;
    case COMMENT: return 4;
    case ASSIGNEMT_OP:
    case NUMERICAL_OP:
    case LOGICAL_OP:
    case RELATIONAL_OP: return 5;
    default: return -1;
  }
}

document::document(std::string_view text, std::size_t tableBudget) : tableBudget_(tableBudget) { replaceAll(text); }

std::size_t document::tableBytes(const flatTokenTable& t) {
  return t.tokenStarts.capacity() * 4 + t.tokenLengths.capacity() * 4 + t.tokenCategories.capacity() +
         t.lineStarts.capacity() * 4 + t.lineFirstTokens.capacity() * 4;
}

const flatTokenTable& document::tableOf(const block& b) const {
  if (b.tabled) return b.table;
  if (rescanned_ != &b || rescannedSerial_ != b.serial) {
    rescanned_ = nullptr;
    scanText(b.text.data(), b.text.size(), ANY_LINE_END, rescan_);
    rescanned_ = &b;
    rescannedSerial_ = b.serial;
  }
  return rescan_;
}

void document::fill(block& b, std::string_view text, bool last, flatTokenTable& scratch) {
  b.text.assign(text);
  if (!scanText(b.text.data(), b.text.size(), ANY_LINE_END, scratch))
    throw std::length_error("a document of 4 GiB or more");
  // Copied to vectors of their exact size: the scratch table grew by
  // doubling, and a block keeps its table for as long as it is not edited.
  b.table.tokenStarts.assign(scratch.tokenStarts.begin(), scratch.tokenStarts.end());
  b.table.tokenLengths.assign(scratch.tokenLengths.begin(), scratch.tokenLengths.end());
  b.table.tokenCategories.assign(scratch.tokenCategories.begin(), scratch.tokenCategories.end());
  b.table.lineStarts.assign(scratch.lineStarts.begin(), scratch.lineStarts.end());
  b.table.lineFirstTokens.assign(scratch.lineFirstTokens.begin(), scratch.lineFirstTokens.end());
  b.table.textSize = scratch.textSize;
  // A block other than the last ends with a line end, after which the
  // table counts one more, empty, line: the next block's first.
  b.lines = static_cast<std::uint32_t>(b.table.lineCount() - (last ? 0 : 1));
  b.unknowns = 0;
  b.semantic = 0;
  for (std::size_t k = 0; k < b.table.tokenCount(); ++k) {
    const tokenCategory category = b.table.category(k);
    if (category == UNKNOWN) ++b.unknowns;
    if (tokenTypeOf(category) >= 0 && b.table.tokenLengths[k] > 0) ++b.semantic;
  }
  b.ascii = allAscii(b.text);
}

void document::cut(std::string_view text, bool endsDocument, std::size_t blockLines,
                   std::vector<std::unique_ptr<block>>& into) {
  flatTokenTable scratch;
  std::size_t start = 0;
  while (start < text.size() || (endsDocument && start == text.size() && (into.empty() || start == 0))) {
    // Up to blockLines line ends, or kBlockBytes at a line end; a carriage
    // return and the line feed after it stay together.
    std::size_t at = start;
    std::size_t ends = 0;
    while (at < text.size()) {
      const char c = text[at++];
      if (c == '\r' && at < text.size() && text[at] == '\n') ++at;
      if (c != '\n' && c != '\r') continue;
      if (++ends == blockLines || at - start >= kBlockBytes) break;
    }
    // What is left after a cut must be lines with their ends, or, at the
    // document's end, its last line; an empty rest there joins this block.
    const bool lastBlock = endsDocument && (at == text.size() || !endsWithLineEnd(text.substr(start, at - start)));
    if (lastBlock) at = text.size();
    auto fresh = std::make_unique<block>();
    fill(*fresh, text.substr(start, at - start), lastBlock, scratch);
    into.push_back(std::move(fresh));
    start = at;
    if (lastBlock) break;
  }
}

void document::slice(const flatTokenTable& piece, std::string_view text, std::size_t firstLine,
                     std::size_t endLine, bool last, block& b) {
  const std::size_t textStart = piece.lineStarts[firstLine];
  const std::size_t textEnd = last ? text.size() : piece.lineStarts[endLine];
  const std::size_t firstToken = piece.lineFirstTokens[firstLine];
  const std::size_t endToken = last ? piece.tokenCount() : piece.lineFirstTokens[endLine];
  b.text.assign(text.substr(textStart, textEnd - textStart));
  flatTokenTable& t = b.table;
  const auto offsets = [](const std::vector<std::uint32_t>& from, std::size_t first, std::size_t end,
                          std::size_t less, std::vector<std::uint32_t>& into) {
    into.assign(from.begin() + static_cast<std::ptrdiff_t>(first), from.begin() + static_cast<std::ptrdiff_t>(end));
    const std::uint32_t minus = static_cast<std::uint32_t>(less);
    for (std::uint32_t& value : into) value -= minus;
  };
  offsets(piece.tokenStarts, firstToken, endToken, textStart, t.tokenStarts);
  t.tokenLengths.assign(piece.tokenLengths.begin() + static_cast<std::ptrdiff_t>(firstToken),
                        piece.tokenLengths.begin() + static_cast<std::ptrdiff_t>(endToken));
  t.tokenCategories.assign(piece.tokenCategories.begin() + static_cast<std::ptrdiff_t>(firstToken),
                           piece.tokenCategories.begin() + static_cast<std::ptrdiff_t>(endToken));
  // A block other than the last keeps the empty line its last line end
  // opens, as a scan of its text alone gives.
  const std::size_t tableEnd = last ? endLine : endLine + 1;
  offsets(piece.lineStarts, firstLine, tableEnd, textStart, t.lineStarts);
  offsets(piece.lineFirstTokens, firstLine, tableEnd, firstToken, t.lineFirstTokens);
  t.textSize = b.text.size();
  b.lines = static_cast<std::uint32_t>(endLine - firstLine);
  count(b);
}

void document::count(block& b) {
  // Whether a category's tokens get a semantic token, by its byte.
  static const struct kinds {
    std::uint8_t semantic[256];
    kinds() {
      for (int c = 0; c < 256; ++c) semantic[c] = tokenTypeOf(static_cast<tokenCategory>(c)) >= 0 ? 1 : 0;
    }
  } kinds;
  std::uint32_t unknowns = 0, semantic = 0;
  const flatTokenTable& t = b.table;
  const std::uint8_t* const categories = t.tokenCategories.data();
  const std::uint32_t* const lengths = t.tokenLengths.data();
  for (std::size_t k = 0, n = t.tokenCount(); k < n; ++k) {
    unknowns += categories[k] == UNKNOWN ? 1u : 0u;
    semantic += kinds.semantic[categories[k]] & (lengths[k] > 0 ? 1u : 0u);
  }
  b.unknowns = unknowns;
  b.semantic = semantic;
  b.ascii = allAscii(b.text);
}

void document::build(std::string_view text, std::size_t tableBudget, std::vector<std::unique_ptr<block>>& into) {
  // The text is scanned a piece at a time, each piece whole lines, and
  // each piece's table is cut into blocks: one scan of every byte, in
  // room that stays the same size.
  flatTokenTable piece;
  std::size_t start = 0;
  std::size_t kept = 0;  // bytes of the blocks' tables
  for (;;) {
    std::size_t stop = text.size();
    if (text.size() - start > kPieceBytes) {
      // At the first line feed after the piece's size, so that a carriage
      // return and the line feed after it stay together.
      const std::size_t feed = text.find('\n', start + kPieceBytes);
      if (feed != std::string_view::npos) stop = feed + 1;
    }
    const bool lastPiece = stop == text.size();
    const std::string_view bytes = text.substr(start, stop - start);
    if (!scanText(bytes.data(), bytes.size(), ANY_LINE_END, piece))
      throw std::length_error("a document of 4 GiB or more");
    // The piece's lines, less the empty one after its last line end
    // when the document goes on: that one is the next piece's first.
    const std::size_t lines = piece.lineCount() - (lastPiece ? 0 : 1);
    std::size_t line = 0;
    while (line < lines) {
      // Up to kBlockLines lines, or kBlockBytes at a line end.
      std::size_t end = line;
      const std::size_t blockStart = piece.lineStarts[line];
      while (end < lines) {
        ++end;
        if (end - line == kBlockLines) break;
        if (end < piece.lineCount() && piece.lineStarts[end] - blockStart >= kBlockBytes) break;
      }
      // The document's empty last line, after its last line end, goes
      // with the block before it.
      if (lastPiece && end + 1 == lines && piece.lineStarts[end] == bytes.size()) end = lines;
      const bool lastBlock = lastPiece && end == lines;
      auto fresh = std::make_unique<block>();
      slice(piece, bytes, line, end, lastBlock, *fresh);
      const std::size_t bytesOfTable = tableBytes(fresh->table);
      if (kept + bytesOfTable > tableBudget) {
        // Past the budget a block keeps its counts only, and is scanned
        // again when its tokens are asked for.
        fresh->table = flatTokenTable();
        fresh->tabled = false;
      } else {
        kept += bytesOfTable;
      }
      into.push_back(std::move(fresh));
      line = end;
    }
    if (lastPiece) break;
    start = stop;
  }
}

void document::replaceAll(std::string_view text) {
  std::vector<std::unique_ptr<block>> fresh;
  build(text, tableBudget_, fresh);
  std::vector<blockIndex> index(fresh.size() + 1);
  for (std::size_t i = 0; i < fresh.size(); ++i)
    index[i] = {0, 0, 0, fresh[i]->lines, fresh[i]->unknowns, fresh[i]->semantic};
  blocks_.swap(fresh);
  index_.swap(index);
  reindex(0, blocks_.size());
}

void document::reindex(std::size_t from, std::size_t freshEnd) {
  for (std::size_t i = from; i < index_.size(); ++i) {
    blockIndex sums;
    if (i > 0) {
      const blockIndex& before = index_[i - 1];
      sums.firstLine = before.firstLine + before.lines;
      sums.unknownsBefore = before.unknownsBefore + before.unknowns;
      sums.semanticBefore = before.semanticBefore + before.semantic;
    }
    blockIndex& entry = index_[i];
    // Past the blocks an edit made, sums that come out as they were stay
    // so for every block after.
    if (i > freshEnd && entry.firstLine == sums.firstLine && entry.unknownsBefore == sums.unknownsBefore &&
        entry.semanticBefore == sums.semanticBefore)
      break;
    entry.firstLine = sums.firstLine;
    entry.unknownsBefore = sums.unknownsBefore;
    entry.semanticBefore = sums.semanticBefore;
  }
  lineCount_ = index_.back().firstLine;
  unknownTotal_ = index_.back().unknownsBefore;
  semanticTotal_ = index_.back().semanticBefore;
}

document::place document::find(std::size_t line) const {
  const auto after = std::upper_bound(index_.begin(), index_.begin() + static_cast<std::ptrdiff_t>(blocks_.size()), line,
                                      [](std::size_t l, const blockIndex& entry) { return l < entry.firstLine; });
  const std::size_t b = static_cast<std::size_t>(after - index_.begin()) - 1;
  return {b, line - index_[b].firstLine};
}

std::size_t document::lineStart(place p) const { return tableOf(*blocks_[p.block]).lineStarts[p.line]; }

std::size_t document::lineEnd(place p) const {
  const block& b = *blocks_[p.block];
  const flatTokenTable& table = tableOf(b);
  if (p.line + 1 >= table.lineCount()) return b.text.size();
  std::size_t end = table.lineStarts[p.line + 1] - 1;
  if (b.text[end] == '\n' && end > table.lineStarts[p.line] && b.text[end - 1] == '\r') --end;
  return end;
}

std::string_view document::line(std::size_t index) const {
  const place p = find(index);
  const std::size_t start = lineStart(p);
  return std::string_view(blocks_[p.block]->text).substr(start, lineEnd(p) - start);
}

std::size_t document::tokenCount(std::size_t line) const {
  const place p = find(line);
  const flatTokenTable& table = tableOf(*blocks_[p.block]);
  return table.lineTokenEnd(p.line) - table.lineFirstTokens[p.line];
}

lineToken document::token(std::size_t line, std::size_t k) const {
  const place p = find(line);
  const flatTokenTable& table = tableOf(*blocks_[p.block]);
  const std::size_t t = table.lineFirstTokens[p.line] + k;
  return {table.tokenStarts[t] - table.lineStarts[p.line], table.tokenLengths[t], table.category(t)};
}

std::string document::tokenText(std::size_t line, std::size_t k) const {
  const place p = find(line);
  const block& b = *blocks_[p.block];
  const flatTokenTable& table = tableOf(b);
  return ::tokenText(b.text.data(), table, table.lineFirstTokens[p.line] + k);
}

std::size_t document::unknownsBefore(std::size_t line) const {
  if (line >= lineCount_) return unknownTotal_;
  const place p = find(line);
  std::size_t count = index_[p.block].unknownsBefore;
  const flatTokenTable& table = tableOf(*blocks_[p.block]);
  for (std::size_t t = 0; t < table.lineFirstTokens[p.line]; ++t)
    count += table.category(t) == UNKNOWN ? 1u : 0u;
  return count;
}

bool document::hasUnknown(std::size_t line) const {
  const place p = find(line);
  const flatTokenTable& table = tableOf(*blocks_[p.block]);
  if (blocks_[p.block]->unknowns == 0) return false;
  for (std::size_t t = table.lineFirstTokens[p.line]; t < table.lineTokenEnd(p.line); ++t)
    if (table.category(t) == UNKNOWN) return true;
  return false;
}

std::size_t document::nextLineWithUnknown(std::size_t line) const {
  if (line >= lineCount_) return lineCount_;
  place p = find(line);
  for (std::size_t b = p.block; b < blocks_.size(); ++b) {
    const block& held = *blocks_[b];
    if (held.unknowns > 0) {
      for (std::size_t l = b == p.block ? p.line : 0; l < held.lines; ++l) {
        const flatTokenTable& table = tableOf(held);
        for (std::size_t t = table.lineFirstTokens[l]; t < table.lineTokenEnd(l); ++t)
          if (table.category(t) == UNKNOWN) return index_[b].firstLine + l;
      }
    }
  }
  return lineCount_;
}

std::size_t document::semanticOfLine(const block& b, std::size_t line) const {
  std::size_t count = 0;
  const flatTokenTable& table = tableOf(b);
  for (std::size_t t = table.lineFirstTokens[line]; t < table.lineTokenEnd(line); ++t)
    count += tokenTypeOf(table.category(t)) >= 0 && table.tokenLengths[t] > 0 ? 1u : 0u;
  return count;
}

std::size_t document::semanticCount(std::size_t line) const {
  const place p = find(line);
  return semanticOfLine(*blocks_[p.block], p.line);
}

std::size_t document::semanticBefore(std::size_t line) const {
  if (line >= lineCount_) return semanticTotal_;
  const place p = find(line);
  std::size_t count = index_[p.block].semanticBefore;
  for (std::size_t l = 0; l < p.line; ++l) count += semanticOfLine(*blocks_[p.block], l);
  return count;
}

bool document::previousSemanticLine(std::size_t line, std::size_t& found) const {
  if (line == 0) return false;
  const place p = find(std::min(line, lineCount_) - 1);
  for (std::size_t b = p.block + 1; b-- > 0;) {
    const block& held = *blocks_[b];
    if (held.semantic == 0) continue;
    for (std::size_t l = b == p.block ? p.line + 1 : held.lines; l-- > 0;) {
      if (semanticOfLine(held, l) > 0) {
        found = index_[b].firstLine + l;
        return true;
      }
    }
  }
  return false;
}

bool document::nextSemanticLine(std::size_t line, std::size_t& found) const {
  if (line >= lineCount_) return false;
  const place p = find(line);
  for (std::size_t b = p.block; b < blocks_.size(); ++b) {
    const block& held = *blocks_[b];
    if (held.semantic == 0) continue;
    for (std::size_t l = b == p.block ? p.line : 0; l < held.lines; ++l) {
      if (semanticOfLine(held, l) > 0) {
        found = index_[b].firstLine + l;
        return true;
      }
    }
  }
  return false;
}

std::string document::text() const {
  std::string all;
  for (const auto& b : blocks_) all += b->text;
  return all;
}

std::size_t document::overheadBytes() const {
  std::size_t bytes = blocks_.capacity() * sizeof(void*) + index_.capacity() * sizeof(blockIndex) +
                      tableBytes(rescan_) + rescan_.scannerRoom.capacity() * 8;
  for (const auto& b : blocks_) bytes += sizeof(block) + (b->text.capacity() - b->text.size()) + tableBytes(b->table);
  return bytes;
}

std::size_t document::toClient(std::size_t line, std::size_t byte,
                               positionEncoding encoding) const {
  std::vector<std::size_t> one{byte};
  toClient(line, one, encoding);
  return one[0];
}

void clientColumns(std::string_view text, bool ascii, std::vector<std::size_t>& bytes,
                   positionEncoding encoding) {
  for (std::size_t& byte : bytes) byte = std::min(byte, text.size());
  if (encoding == positionEncoding::utf8 || ascii) return;
  std::size_t units = 0;
  std::size_t i = 0;
  for (std::size_t& byte : bytes) {
    for (; i < byte; ++i) units += utf16Units(static_cast<unsigned char>(text[i]));
    byte = units;
  }
}

void document::toClient(std::size_t line, std::vector<std::size_t>& bytes,
                        positionEncoding encoding) const {
  const place p = find(line);
  const std::size_t start = lineStart(p);
  const std::string_view text = std::string_view(blocks_[p.block]->text).substr(start, lineEnd(p) - start);
  clientColumns(text, blocks_[p.block]->ascii, bytes, encoding);
}

std::size_t document::toByte(std::size_t line, std::size_t character,
                             positionEncoding encoding) const {
  const place p = find(line);
  const std::size_t start = lineStart(p);
  const std::string_view text = std::string_view(blocks_[p.block]->text).substr(start, lineEnd(p) - start);
  if (blocks_[p.block]->ascii) return std::min(character, text.size());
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

touchedLines document::replace(position start, position end, std::string_view text,
                               positionEncoding encoding) {
  const auto clamp = [&](position p) {
    if (p.line >= lineCount_) {
      p.line = lineCount_ - 1;
      p.character = line(p.line).size();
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

  // The text of the blocks the edit touches, as it is after the edit.
  const place from = find(start.line);
  const place to = find(end.line);
  std::size_t first = from.block;
  std::size_t last = to.block;
  std::string piece(std::string_view(blocks_[first]->text).substr(0, lineStart(from) + start.character));
  piece += text;
  piece += std::string_view(blocks_[last]->text).substr(lineStart(to) + end.character);
  // A carriage return that ends the block before and a line feed that now
  // follows it are one line end: that block is taken in as well, and so
  // is the block after when the piece now ends with a carriage return.
  for (;;) {
    const bool nextOpensWithLf = last + 1 < blocks_.size() && blocks_[last + 1]->text.front() == '\n';
    if (first > 0 && blocks_[first - 1]->text.back() == '\r' &&
        (piece.empty() ? nextOpensWithLf : piece.front() == '\n')) {
      piece.insert(0, blocks_[--first]->text);
    } else if (!piece.empty() && piece.back() == '\r' && nextOpensWithLf) {
      piece += blocks_[++last]->text;
    } else {
      break;
    }
  }
  // A piece of a few lines, as deletes leave, joins a neighbour whole, so
  // that the document does not wear down into blocks of a line or two.
  std::size_t ends = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') ++i;
    if (piece[i] == '\n' || piece[i] == '\r') ++ends;
  }
  if (ends < kBlockLines / 4) {
    if (first > 0 && blocks_[first - 1]->lines + ends < kEditedBlockLines)
      piece.insert(0, blocks_[--first]->text);
    else if (last + 1 < blocks_.size() && blocks_[last + 1]->lines + ends < kEditedBlockLines)
      piece += blocks_[++last]->text;
  }
  const bool endsDocument = last + 1 == blocks_.size();
  std::vector<std::unique_ptr<block>> fresh;
  cut(piece, endsDocument, kEditedBlockLines, fresh);

  // The lines the edit changed: those of the blocks less the lines at
  // either end that read as they did.
  std::vector<std::string_view> before, after;
  for (std::size_t b = first; b <= last; ++b)
    for (std::size_t l = 0; l < blocks_[b]->lines; ++l) before.push_back(line(index_[b].firstLine + l));
  for (const auto& b : fresh) {
    for (std::size_t l = 0; l < b->lines; ++l) {
      const std::size_t s = b->table.lineStarts[l];
      std::size_t e = l + 1 < b->table.lineCount() ? b->table.lineStarts[l + 1] - 1 : b->text.size();
      if (l + 1 < b->table.lineCount() && b->text[e] == '\n' && e > s && b->text[e - 1] == '\r') --e;
      after.push_back(std::string_view(b->text).substr(s, e - s));
    }
  }
  std::size_t same = 0;
  while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
  std::size_t sameEnd = 0;
  while (sameEnd < before.size() - same && sameEnd < after.size() - same &&
         before[before.size() - 1 - sameEnd] == after[after.size() - 1 - sameEnd])
    ++sameEnd;
  const touchedLines touched{index_[first].firstLine + same, after.size() - same - sameEnd,
                             before.size() - same - sameEnd};

  // Room first, then moves that cannot fail: memory running out leaves
  // the document as it was.
  blocks_.reserve(blocks_.size() + fresh.size());
  index_.reserve(index_.size() + fresh.size());
  const auto at = [this](std::size_t i) { return blocks_.begin() + static_cast<std::ptrdiff_t>(i); };
  const auto atIndex = [this](std::size_t i) { return index_.begin() + static_cast<std::ptrdiff_t>(i); };
  const std::size_t replaced = last + 1 - first;
  const std::size_t kept = std::min(fresh.size(), replaced);
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    if (i == kept) {
      blocks_.insert(at(first + kept), std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(kept)),
                     std::make_move_iterator(fresh.end()));
      index_.insert(atIndex(first + kept), fresh.size() - kept, blockIndex{});
      break;
    }
    blocks_[first + i] = std::move(fresh[i]);
  }
  if (fresh.size() < replaced) {
    blocks_.erase(at(first + kept), at(last + 1));
    index_.erase(atIndex(first + kept), atIndex(last + 1));
  }
  for (std::size_t i = first; i < first + fresh.size(); ++i) {
    index_[i].lines = blocks_[i]->lines;
    index_[i].unknowns = blocks_[i]->unknowns;
    index_[i].semantic = blocks_[i]->semantic;
  }
  reindex(first, first + fresh.size());
  return touched;
}

}  // namespace lexer_lsp
