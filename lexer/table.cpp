// SPDX-License-Identifier: MIT
// table.cpp - the flat token table: a whole text scanned into flat arrays
// that point into it by the scanner of scanner.h, and what is read back
// from them: token texts, notices and report blocks.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/line_output.h"
#include "lexer/scanner.h"
#include "lexer/slow_path.h"

namespace {

using namespace lexer_internal;

// The lines of a text, as scanLines reads them: line k from its start up to
// its line end. The starts are the table's.
struct textLines {
  std::string_view operator[](std::size_t line) const {
    const std::size_t start = starts[line];
    return {text + start, contentEnd(line) - start};
  }
  // The bytes of the text from line k's start to the text's end.
  std::size_t bytesFrom(std::size_t line) const { return size - starts[line]; }
  // Where line k starts in the text.
  std::size_t startOf(std::size_t line) const { return starts[line]; }
  // Where line k's bytes end: at its line end, a carriage return before a
  // line feed belonging to it, or at the text's end.
  std::size_t contentEnd(std::size_t line) const {
    if (line + 1 >= count) return size;
    std::size_t end = starts[line + 1] - std::size_t{1};
    if (text[end] == '\n' && end > starts[line] && text[end - 1] == '\r') {
      --end;
    }
    return end;
  }

  const char* text;
  std::size_t size;
  const std::uint32_t* starts;
  std::size_t count;
};

// Puts the start of every line into lineStarts, for ANY_LINE_END (the scan
// of LINE_FEED_ENDS finds its lines as it copies the text).
void findLines(const char* text, std::size_t size,
               std::vector<std::uint32_t>& lineStarts) {
  lineStarts.push_back(0);
  for (std::size_t at = 0; at < size; ++at) {
    const char c = text[at];
    if (c != '\n' && c != '\r') continue;
    if (c == '\r' && at + 1 < size && text[at + 1] == '\n') ++at;
    lineStarts.push_back(static_cast<std::uint32_t>(at + 1));
  }
}

// Writes each token of each line into the table's arrays, its start counted
// from the text's first byte. The arrays are sized ahead (geometrically, so
// that growing them costs a constant a token) and written through pointers;
// finish() cuts them to the tokens written.
struct flatSink {
  static constexpr bool kCategories = true;
  static constexpr bool kTexts = false;

  void begin(std::size_t count) {
    table->lineFirstTokens[line] = static_cast<std::uint32_t>(used);
    lineStart = table->lineStarts[line];
    if (count > room - used) grow(used + count);
  }
  template <typename Token>
  [[gnu::always_inline]] void take(Token&&, tokenCategory category,
                                   tokenSpan span) {
    starts[used] = static_cast<std::uint32_t>(lineStart + span.column);
    lengths[used] = static_cast<std::uint32_t>(span.length);
    categories[used] = static_cast<std::uint8_t>(category);
    ++used;
  }
  void end() { ++line; }

  // The room of a line's tokens as a value of its own, which a store of a
  // category (a byte, which may alias anything) does not make the loop
  // read again from memory.
  struct tokenWriter {
    template <typename Token>
    [[gnu::always_inline]] void operator()(Token&&, tokenCategory category,
                                           tokenSpan span) {
      starts[next] = static_cast<std::uint32_t>(lineStart + span.column);
      lengths[next] = static_cast<std::uint32_t>(span.length);
      categories[next] = static_cast<std::uint8_t>(category);
      // One index for the three arrays: the compiler's loop from it is an
      // instruction a token shorter than from three pointers of its own.
      ++next;
    }
    std::uint32_t* starts;
    std::uint32_t* lengths;
    std::uint8_t* categories;
    std::size_t lineStart;
    std::size_t next;
  };
  // The tokens of whole lines at a time: lineAt(offset, before) for each
  // line (`before` tokens of the lines before it), then chunkWriter for all
  // (`lines` lines, `count` tokens).
  void lineAt(std::size_t offset, std::size_t before) {
    table->lineFirstTokens[line + offset] =
        static_cast<std::uint32_t>(used + before);
  }
  tokenWriter chunkWriter(std::size_t count, std::size_t lines) {
    lineStart = table->lineStarts[line];
    if (count > room - used) grow(used + count);
    line += lines;
    return writer(count);
  }
  tokenWriter writer(std::size_t count) {
    const tokenWriter out{starts, lengths, categories, lineStart, used};
    used += count;
    return out;
  }

  // Once some of the text is scanned, its tokens a byte so far, with a
  // little to spare, give the room for the whole text: one or two moves of
  // the arrays, not one for each doubling. The room is reserved, and the
  // arrays sized into it a piece at a time, so that each piece is zeroed
  // just before its tokens are written, while it is in the cache.
  void grow(std::size_t needed) {
    std::size_t reserved = std::min({table->tokenStarts.capacity(),
                                     table->tokenLengths.capacity(),
                                     table->tokenCategories.capacity()});
    if (needed > reserved) {
      reserved = std::max({needed, reserved + reserved / 2, std::size_t{4096}});
      if (lineStart >= 16384) {
        const std::uint64_t estimate =
            std::uint64_t{used} * table->textSize / lineStart;
        reserved = std::max(reserved,
                            static_cast<std::size_t>(estimate + estimate / 16));
      }
      table->tokenStarts.reserve(reserved);
      table->tokenLengths.reserve(reserved);
      table->tokenCategories.reserve(reserved);
    }
    constexpr std::size_t kPieceTokens = 16384;
    room = std::min(reserved, std::max(needed, used + kPieceTokens));
    table->tokenStarts.resize(room);
    table->tokenLengths.resize(room);
    table->tokenCategories.resize(room);
    starts = table->tokenStarts.data();
    lengths = table->tokenLengths.data();
    categories = table->tokenCategories.data();
  }
  void finish() {
    table->tokenStarts.resize(used);
    table->tokenLengths.resize(used);
    table->tokenCategories.resize(used);
  }

  flatTokenTable* table;
  std::size_t line = 0;
  std::size_t lineStart = 0;
  std::size_t used = 0;
  std::size_t room = 0;
  std::uint32_t* starts = nullptr;
  std::uint32_t* lengths = nullptr;
  std::uint8_t* categories = nullptr;
};

// The set bits of a plane of `count` words, one after the other: as the
// token cursor of scanner.h, it steps to the next word without a branch
// once a word's last bit is taken, but reads no word past the plane's
// last. It is asked for no more bits than the plane holds (after the last
// one it holds the last word again, which is never read).
struct oddCursor {
  oddCursor(const word* words, std::size_t count)
      : plane(words), last(count - 1), bits(words[0]) {}

  std::size_t next() {
    while (bits == 0) bits = plane[++index];
    const auto at = static_cast<std::size_t>(std::countr_zero(bits));
    const std::size_t position = index * 64 + at;
    bits &= bits - 1;
    // By masks: a conditional expression here became a jump, missed at
    // nearly every word's end.
    const std::size_t ahead = index + std::size_t{index < last};
    const word done = word{0} - word{bits == 0};
    bits |= plane[ahead] & done;
    index += (ahead - index) & static_cast<std::size_t>(done);
    return position;
  }

  const word* plane;
  std::size_t last;
  std::size_t index = 0;
  word bits;
};

// Copies n bytes of a text into the buffer with each line feed made the
// NUL that ends its line, a word at a time without a branch; the byte
// after them is left as it was. Returns the number of line feeds, added up
// a lane each (a lane holds up to 255, so for up to 255 words at a time).
std::size_t copyTurningLineFeeds(const char* from, std::size_t n, char* to) {
  constexpr word kLineFeeds = '\n' * kLanes;
  constexpr word kEvenLanes = 0x00FF00FF00FF00FFU;
  constexpr std::size_t kSpanBytes = 255 * sizeof(word);
  std::size_t feeds = 0;
  std::size_t at = 0;
  while (n - at >= sizeof(word)) {
    const std::size_t stop =
        at + std::min(kSpanBytes, (n - at) & ~(sizeof(word) - 1));
    word feedLanes = 0;
    for (; at < stop; at += sizeof(word)) {
      word w;
      std::memcpy(&w, from + at, sizeof w);
      const word isFeed = zeroLanes(w ^ kLineFeeds);
      feedLanes += isFeed;
      w &= ~(isFeed * 0xFF);
      std::memcpy(to + at, &w, sizeof w);
    }
    // The eight lanes' counts as four of 16 bits, then added up.
    const word pairs =
        (feedLanes & kEvenLanes) + ((feedLanes >> 8) & kEvenLanes);
    feeds += static_cast<std::size_t>((pairs * 0x0001000100010001U) >> 48);
  }
  for (; at < n; ++at) {
    const bool isFeed = from[at] == '\n';
    feeds += isFeed;
    to[at] = isFeed ? '\0' : from[at];
  }
  return feeds;
}

// For scanLineFeedText: after a buffer's planes are filled, appends the
// start of the line after each of its `feeds` line feeds and that line's
// first token (the buffer holds `window` bytes of the text from `pos`, and
// the text's end when `tail`; `before` holds each block's start bits before
// it; the buffer's first token is `firstToken`).
// Returns whether the buffer's tokens can be taken in one walk: no byte of
// its lines odd, and no line feed with a carriage return before it.
bool findLineStarts(
    const char* text, std::size_t pos, std::size_t window, bool tail,
    std::size_t feeds, const scanBuffer& buffer, std::size_t blocks,
    const std::uint32_t* before, std::size_t firstToken,
    flatTokenTable& table) {
  std::vector<std::uint32_t>& lineStarts = table.lineStarts;
  std::vector<std::uint32_t>& firstTokens = table.lineFirstTokens;
  const std::size_t firstLine = lineStarts.size() - 1;
  // A line after each line feed, written through pointers.
  firstTokens[firstLine] = static_cast<std::uint32_t>(firstToken);
  lineStarts.resize(firstLine + 1 + feeds);
  firstTokens.resize(firstLine + 1 + feeds);
  std::uint32_t* startOut = lineStarts.data() + firstLine + 1;
  std::uint32_t* firstOut = firstTokens.data() + firstLine + 1;
  // The odd bits up to the last line feed: each a line feed, or a byte
  // that sends the buffer's lines one by one (a NUL of the text, a byte
  // that joins a quote); so is one in the text's last line, after it.
  bool linear = true;
  bool crBeforeFeed = false;
  oddCursor oddAt{buffer.odd, blocks};
  for (std::size_t left = feeds; left > 0;) {
    const std::size_t at = oddAt.next();
    if (text[pos + at] != '\n') [[unlikely]] {
      linear = false;
      continue;
    }
    --left;
    // The byte before the line feed, or the line feed itself when it is
    // the text's first byte.
    const std::size_t prior = pos + at - std::size_t{pos + at != 0};
    crBeforeFeed |= text[prior] == '\r';
    // The line's first token: the start bits before its first byte. A
    // line that starts just after the buffer's last block starts at bit 0
    // of the word after it, which is masked off whole (a word of the
    // buffer's room all the same: the ends plane follows the start plane).
    const std::size_t next = at + 1;
    const std::size_t first =
        before[next / 64] + countBits(buffer.starts[next / 64] &
                                      ((word{1} << (next % 64)) - 1));
    *startOut++ = static_cast<std::uint32_t>(pos + next);
    *firstOut++ = static_cast<std::uint32_t>(firstToken + first);
  }
  if (tail) {
    bool oddInLast = false;
    tokensIn(buffer.starts, buffer.odd, lineStarts.back() - pos, window,
             oddInLast);
    linear = linear && !oddInLast;
  }
  return linear && !crBeforeFeed;
}

// Takes the first `tokens` tokens of a buffer whose planes are filled, in
// one walk, through put. Out of line: inlined into scanLineFeedText, the
// walk shares the registers of the loop around it and runs about 2 % more
// instructions.
[[gnu::noinline]] void walkChunk(const scanBuffer& buffer, std::size_t tokens,
                                 flatSink::tokenWriter put) {
  tokenCursor tokensAt{buffer.starts, buffer.ends};
  walkTokens<flatSink>(buffer.bytes, tokensAt, tokens, 0, put);
}

// scanText for LINE_FEED_ENDS. The text is copied into the buffer as far
// as it holds whole lines, each line feed turned into the NUL that ends its
// line, so that lines are found where the bytes are copied: once the
// planes are filled, every NUL of the buffer is an odd bit, and the odd
// bits at line feeds (as many as the copy counted) give the lines' starts,
// with their first tokens the start bits before them. When no other byte
// is odd and no line feed has a carriage return before it, the buffer's
// tokens are taken in one walk; otherwise its lines, now known, go through
// scanLines one by one. A line longer than the buffer takes the slow path
// alone.
void scanLineFeedText(const char* text, std::size_t size, scanBuffer& buffer,
                      flatSink& sink, flatTokenTable& table) {
  char* const bytes = buffer.bytes;
  std::vector<std::uint32_t>& lineStarts = table.lineStarts;
  std::vector<std::uint32_t>& firstTokens = table.lineFirstTokens;
  std::array<std::uint32_t, kBufferBytes / kBlockBytes + 1> before;
  lineStarts.push_back(0);
  firstTokens.push_back(0);
  std::size_t pos = 0;  // where the buffer's first line starts
  bool estimated = false;
  for (;;) {
    const std::size_t window = std::min(buffer.capacity - 1, size - pos);
    // The window's line feeds are those of the buffer's lines: none stands
    // after the last line feed, where the buffer ends.
    const std::size_t feeds = copyTurningLineFeeds(text + pos, window, bytes);
    std::size_t used = window;
    const bool tail = pos + window == size;
    if (tail) {
      bytes[used++] = '\0';  // the last line's end
    } else {
      // The buffer ends after its last line feed.
      while (used > 0 && text[pos + used - 1] != '\n') --used;
      if (used == 0) {  // a line longer than the buffer
        const void* found = std::memchr(text + pos + window, '\n',
                                        size - pos - window);
        const std::size_t end =
            found == nullptr ? size
                             : static_cast<std::size_t>(
                                   static_cast<const char*>(found) - text);
        const std::size_t content =
            end < size && end > pos && text[end - 1] == '\r' ? end - 1 : end;
        scanSlowLine(text + pos, content - pos, sink);
        if (found == nullptr) return;
        pos = end + 1;
        lineStarts.push_back(static_cast<std::uint32_t>(pos));
        firstTokens.push_back(0);  // written with its buffer
        continue;
      }
    }
    const std::size_t blocks = (used + kBlockBytes - 1) / kBlockBytes;
    std::memset(bytes + used, 0, blocks * kBlockBytes + kPadding - used);
    findTokens(buffer, blocks);

    // For each block, the start bits of the blocks before it, and after the
    // last block all of them.
    std::size_t tokens = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      before[b] = static_cast<std::uint32_t>(tokens);
      tokens += countBits(buffer.starts[b]);
    }
    before[blocks] = static_cast<std::uint32_t>(tokens);
    const std::size_t firstLine = lineStarts.size() - 1;
    if (!estimated && pos != 0) {
      // The lines a byte so far, with a little to spare, give the room of
      // the whole text's: one move of the arrays at most.
      estimated = true;
      const std::uint64_t estimate =
          std::uint64_t{lineStarts.size()} * size / pos;
      const auto room = static_cast<std::size_t>(estimate + estimate / 16 + 16);
      lineStarts.reserve(room);
      firstTokens.reserve(room);
    }
    const bool linear =
        findLineStarts(text, pos, window, tail, feeds, buffer, blocks,
                       before.data(), sink.used, table);
    // The lines of this buffer: up to its last line feed, and the text's
    // last line with the buffer that holds it.
    const std::size_t lines =
        lineStarts.size() - 1 - firstLine + (tail ? 1 : 0);
    if (linear) {
      walkChunk(buffer, tokens, sink.chunkWriter(tokens, lines));
    } else {
      const textLines chunk{text, size, lineStarts.data() + firstLine,
                            lineStarts.size() - firstLine};
      scanLines(chunk, lines, buffer, sink);
    }
    if (tail) return;
    pos += used;
  }
}

void clearTable(flatTokenTable& table) {
  table.tokenStarts.clear();
  table.tokenLengths.clear();
  table.tokenCategories.clear();
  table.lineStarts.clear();
  table.lineFirstTokens.clear();
  table.textSize = 0;
}

textLines linesOf(const char* text, const flatTokenTable& table) {
  return {text, table.textSize, table.lineStarts.data(),
          table.lineStarts.size()};
}

// The line that holds a token.
std::size_t lineOfToken(const flatTokenTable& table, std::size_t token) {
  const auto after = std::upper_bound(table.lineFirstTokens.begin(),
                                      table.lineFirstTokens.end(), token);
  return static_cast<std::size_t>(after - table.lineFirstTokens.begin()) - 1;
}

// Whether a line is one whose spaced line the planes do not follow (a NUL
// in it, or a byte that joins a quote after it into its token): its texts
// then come from the slow path. Asked of every pair, in literals or not,
// which errs on the safe side only.
bool isOddLine(std::string_view line) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '\0') return true;
    if (c == '"' && k > 0 &&
        (kByteBits[static_cast<unsigned char>(line[k - 1])] & kJoinsBit) != 0) {
      return true;
    }
  }
  return false;
}

// Whether the n bytes at p hold an odd number of double quotes.
bool oddQuotes(const char* p, std::size_t n) {
  return std::count(p, p + n, '"') % 2 != 0;
}

// The text of a token of an ordinary line: its bytes, a string literal's
// white space as spaces and its closing quote added when the line leaves
// it open. Returns a view of the text itself, or of `scratch`.
std::string_view ordinaryText(std::string_view bytes, std::string& scratch) {
  if (bytes.empty() || bytes[0] != '"') return bytes;
  scratch.assign(bytes);
  for (char& c : scratch) c = isAsciiWhiteSpace(static_cast<unsigned char>(c)) ? ' ' : c;
  if (bytes.size() == 1 || bytes.back() != '"') scratch += '"';
  return scratch;
}

// Calls visit(token, text) for each token of a line, in order, with its
// text as tokenText gives it.
template <typename Visit>
void visitTexts(const char* text, const flatTokenTable& table,
                std::size_t line, Visit&& visit) {
  const std::string_view bytes = linesOf(text, table)[line];
  const std::size_t first = table.lineFirstTokens[line];
  const std::size_t last = table.lineTokenEnd(line);
  if (isOddLine(bytes)) {
    std::size_t token = first;
    spacedTokens(
        bytes.data(), bytes.size(), true, [](std::string&) {},
        [&](std::string& spaced, std::size_t, tokenSpan, tokenCategory) {
          if (token < last) visit(token++, std::string_view(spaced));
        });
    return;
  }
  std::string scratch;
  for (std::size_t k = first; k < last; ++k) {
    visit(k, ordinaryText({text + table.tokenStarts[k], table.tokenLengths[k]},
                          scratch));
  }
}

// Whether the quotes of a line before its tokens are odd in number,
// counted as far as the tokens asked for in order need and no further.
struct quotesBefore {
  const char* counted = nullptr;  // up to here; null: none yet
  bool odd = false;

  bool before(const char* lineStart, const char* at) {
    if (counted == nullptr) counted = lineStart;
    odd = odd != oddQuotes(counted, static_cast<std::size_t>(at - counted));
    counted = at;
    return odd;
  }
};

// Appends the text of a token of `line` as tokenText gives it. The spaced
// line the tokens are cut from copies a token's bytes, but for a string
// literal's white space (one space each), the closing quote given to an
// unterminated literal, and the spaces and runs of blanks of a token that
// opens at a quote closing a literal: that only when a byte joined the
// literal's opening quote into its token, which the planes leave to the
// slow path. Whether a quote opens or closes a literal, and whether the
// line ends inside one, is the number of quotes before it in its line:
// that, and no more, is read of the line. `spaced` keeps the line's texts
// by the slow path once a token needs them.
void appendTextOf(const char* text, const flatTokenTable& table,
                  std::size_t token, std::size_t line, quotesBefore& quotes,
                  std::vector<std::string>& spaced, std::string& out) {
  const std::size_t start = table.tokenStarts[token];
  const std::size_t length = table.tokenLengths[token];
  const char* const bytes = text + start;
  const char* const lineBytes = text + table.lineStarts[line];
  // A token of no byte is that closing quote, standing alone.
  if (length == 0) {
    out += '"';
    return;
  }
  if (bytes[0] != '"') {
    // Its bytes, ended by a blank, a separating space or the line's end;
    // at the end of a line left inside a literal, with the closing quote.
    out.append(bytes, length);
    const std::size_t end = start + length;
    const bool endsLine =
        end == linesOf(text, table).contentEnd(line) || text[end] == '\0';
    if (endsLine &&
        quotes.before(lineBytes, bytes) != oddQuotes(bytes, length)) {
      out += '"';
    }
    return;
  }
  if (!quotes.before(lineBytes, bytes)) {
    // Its quote opens a literal, which runs to the next quote or the line's
    // end, every byte copied.
    std::string scratch;
    out += ordinaryText({bytes, length}, scratch);
    return;
  }
  if (spaced.empty()) {
    visitTexts(text, table, line, [&spaced](std::size_t, std::string_view t) {
      spaced.emplace_back(t);
    });
  }
  out += spaced[token - table.lineFirstTokens[line]];
}

}  // namespace

bool scanText(const char* text, std::size_t size, lineEndRule lineEnds,
              flatTokenTable& table) {
  clearTable(table);
  if (static_cast<std::uint64_t>(size) >> 32 != 0) return false;
  table.textSize = size;
  flatSink sink{&table};
  // The buffer holds the lines' bytes and a NUL for each line end: no more
  // than the text and one.
  scanBuffer buffer(std::min(size + 1, kBufferBytes), table.scannerRoom);
  if (lineEnds == LINE_FEED_ENDS) {
    scanLineFeedText(text, size, buffer, sink, table);
  } else {
    findLines(text, size, table.lineStarts);
    const std::size_t lines = table.lineStarts.size();
    table.lineFirstTokens.resize(lines);
    scanLines(linesOf(text, table), lines, buffer, sink);
  }
  sink.finish();
  return true;
}

std::string tokenText(const char* text, const flatTokenTable& table,
                      std::size_t token) {
  std::string out;
  quotesBefore quotes;
  std::vector<std::string> spaced;
  appendTextOf(text, table, token, lineOfToken(table, token), quotes, spaced,
               out);
  return out;
}

void appendTokenTexts(const char* text, const flatTokenTable& table,
                      std::size_t first, std::size_t end, std::string& out,
                      std::vector<std::size_t>& starts) {
  quotesBefore quotes;
  std::vector<std::string> spaced;
  std::size_t line = first < end ? lineOfToken(table, first) : 0;
  for (std::size_t k = first; k < end; ++k) {
    if (k >= table.lineTokenEnd(line)) {
      line = lineOfToken(table, k);
      quotes = quotesBefore();
      spaced.clear();
    }
    starts.push_back(out.size());
    appendTextOf(text, table, k, line, quotes, spaced, out);
  }
}

void appendNotices(const char* text, const flatTokenTable& table,
                   std::size_t line, std::string& out) {
  const std::size_t first = table.lineFirstTokens[line];
  const std::size_t last = table.lineTokenEnd(line);
  const auto known = table.tokenCategories.begin();
  if (std::find(known + static_cast<std::ptrdiff_t>(first),
                known + static_cast<std::ptrdiff_t>(last),
                std::uint8_t{UNKNOWN}) == known + static_cast<std::ptrdiff_t>(last)) {
    return;
  }
  visitTexts(text, table, line, [&](std::size_t k, std::string_view token) {
    if (table.category(k) == UNKNOWN) appendNotice(out, token);
  });
}

void appendLineReport(const char* text, const flatTokenTable& table,
                      std::size_t line, std::size_t index, std::string& out) {
  std::vector<std::string> odd;
  const std::string_view bytes = linesOf(text, table)[line];
  const std::size_t first = table.lineFirstTokens[line];
  const std::size_t count = table.lineTokenEnd(line) - first;
  const bool isOdd = isOddLine(bytes);
  if (isOdd) {
    visitTexts(text, table, line, [&](std::size_t, std::string_view token) {
      odd.emplace_back(token);
    });
  }
  std::string scratch;
  reportBlock(
      index, count,
      [&](std::size_t j) {
        const std::size_t k = first + j;
        const std::string_view token =
            isOdd ? std::string_view(odd[j])
                  : ordinaryText({text + table.tokenStarts[k],
                                  table.tokenLengths[k]},
                                 scratch);
        return std::pair<std::string_view, std::string_view>(
            token, categoryLabel(table.category(k)));
      },
      [&out](const auto&... pieces) { appendPieces(out, pieces...); });
}
