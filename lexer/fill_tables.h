// SPDX-License-Identifier: MIT
// fill_tables.h - puts a line's tokens into a token vector that may already
// hold tokens, reusing what it can. Internal to the library; not installed.
#ifndef LEXER_FILL_TABLES_H
#define LEXER_FILL_TABLES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexer_internal {

// The text of one token: bytes of the line (or of the spaced line), and what
// must be done to them. A string literal keeps its white space as spaces,
// and one that the line leaves open gets its closing quote.
struct tokenText {
  std::string_view bytes;
  bool blanksToSpaces = false;
  bool closingQuote = false;
};

// Copies size bytes from `from` to `to`. Tokens are short: up to 16 bytes
// are copied as two pieces of fixed size that may overlap, which compilers
// turn into plain moves instead of a call.
inline void copyBytes(char* to, const char* from, std::size_t size) {
  const auto two = [to, from, size](auto piece) {
    constexpr std::size_t n = sizeof piece;
    std::memcpy(&piece, from, n);
    std::memcpy(to, &piece, n);
    std::memcpy(&piece, from + size - n, n);
    std::memcpy(to + size - n, &piece, n);
  };
  if (size >= 8 && size <= 16) {
    two(std::uint64_t{});
  } else if (size >= 4 && size < 8) {
    two(std::uint32_t{});
  } else if (size >= 2 && size < 4) {
    two(std::uint16_t{});
  } else if (size == 1) {
    *to = *from;
  } else if (size > 16) {
    std::memcpy(to, from, size);
  }
}

inline void putToken(std::string& token, const tokenText& text) {
  if (token.size() == text.bytes.size() && !text.closingQuote) {
    // The common case of a rescan: the old token has the new one's length,
    // and its bytes are simply overwritten.
    copyBytes(token.data(), text.bytes.data(), text.bytes.size());
  } else if (text.closingQuote) {
    // Room for the quote first, so that a long literal is not given twice
    // the room it needs by the growth of push_back.
    token.reserve(text.bytes.size() + 1);
    token.assign(text.bytes);
    token.push_back('"');
  } else {
    token.assign(text.bytes);
  }
  if (text.blanksToSpaces) {
    for (char& c : token) {
      if (c >= '\t' && c <= '\r') c = ' ';
    }
  }
}

// Makes a token vector hold exactly `count` tokens, given one by one to
// put(): the strings already there are assigned to and keep their room, the
// rest appended to a vector given exactly the room it lacks. The result is
// what it would be had the vector been empty.
struct tokenVectFiller {
  void start(std::vector<std::string>& tokenVect, std::size_t count) {
    if (count <= tokenVect.size()) {
      tokenVect.resize(count);
    } else {
      tokenVect.reserve(count);
    }
    vect = &tokenVect;
    reused = tokenVect.size();
    next = 0;
  }

  const std::string& put(const tokenText& text) {
    if (next < reused) {
      std::string& token = (*vect)[next++];
      putToken(token, text);
      return token;
    }
    if (text.closingQuote || text.blanksToSpaces) {
      std::string& token = vect->emplace_back();
      putToken(token, text);
      return token;
    }
    return vect->emplace_back(text.bytes);
  }

  // The same for a token built elsewhere, which is moved in.
  void put(std::string&& token) {
    if (next < reused) {
      (*vect)[next++] = std::move(token);
    } else {
      vect->emplace_back(std::move(token));
    }
  }

  std::vector<std::string>* vect = nullptr;
  std::size_t reused = 0;
  std::size_t next = 0;
};

}  // namespace lexer_internal

#endif  // LEXER_FILL_TABLES_H
