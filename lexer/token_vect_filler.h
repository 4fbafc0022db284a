// SPDX-License-Identifier: MIT
// token_vect_filler.h - puts a line's tokens into a token vector that may
// already hold tokens, reusing what it can. Internal to the library; not
// installed.
#ifndef LEXER_TOKEN_VECT_FILLER_H
#define LEXER_TOKEN_VECT_FILLER_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexer_internal {

// The text of one token: bytes of the line (or of the spaced line), and what
// is known of them. A string literal keeps its white space as spaces, and
// one that the line leaves open gets its closing quote.
struct foundToken {
  std::string_view bytes;
  bool closingQuote = false;
  bool readable = false;    // kShortToken bytes from bytes.data() may be read
  bool notLiteral = false;  // known not to be a string literal
};

// A readable token that is not a literal, up to this size, is built from
// that many bytes and then cut, as a new string or in the place of an old
// one: a copy of fixed size.
// The copies of a string's constructor and assign branch on the size, which
// tokens follow in no pattern: about one mispredicted branch per token. 15
// is the small-string room of common libraries; where the room is less,
// the tokens are copied as any other.
inline constexpr std::size_t kShortToken = 15;

inline void putToken(std::string& token, const foundToken& text) {
  // Room for a closing quote first: push_back would double a long one's.
  if (text.closingQuote) token.reserve(text.bytes.size() + 1);
  token.assign(text.bytes);
  if (text.closingQuote) token.push_back('"');
  if (token[0] == '"') {  // a string literal keeps its white space as spaces
    for (char& c : token) c = c >= '\t' && c <= '\r' ? ' ' : c;
  }
}

// Makes a token vector hold exactly `count` tokens, given one by one to
// put(): the strings already there are reused (a short token made anew in
// its place, any other assigned, keeping the room), the rest appended to a
// vector given exactly the room it lacks. The result is what it would be
// had the vector been empty.
struct tokenVectFiller {
  void start(std::vector<std::string>& tokenVect, std::size_t count) {
    count <= tokenVect.size() ? tokenVect.resize(count)
                              : tokenVect.reserve(count);
    vect = &tokenVect;
    reused = tokenVect.size();
    next = 0;
  }

  void put(const foundToken& text) {
    const std::size_t size = text.bytes.size();
    const bool fixed = text.readable && text.notLiteral &&
                       size <= kShortToken && shortTokensFit;
    if (next < reused) {
      std::string& token = (*vect)[next++];
      if (fixed) {
        // Made anew in its place: it allocates nothing, so nothing throws.
        std::destroy_at(&token);
        std::construct_at(&token, text.bytes.data(), kShortToken)->erase(size);
      } else {
        putToken(token, text);
      }
    } else if (fixed) {
      vect->emplace_back(text.bytes.data(), kShortToken).erase(size);
    } else if (text.bytes[0] == '"') {  // a literal, changed as it is put
      putToken(vect->emplace_back(), text);
    } else {
      vect->emplace_back(text.bytes);
    }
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
  // Where a string's own room is smaller, the copy would allocate.
  bool shortTokensFit = std::string().capacity() >= kShortToken;
};

}  // namespace lexer_internal

#endif  // LEXER_TOKEN_VECT_FILLER_H
