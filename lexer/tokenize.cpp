// SPDX-License-Identifier: MIT
// tokenize.cpp - cuts one program line into its tokens with the scanner of
// scanner.h, as a program of one line.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/scanner.h"
#include "lexer/token_vect_filler.h"

namespace {

using namespace lexer_internal;

struct vectorSink {
  static constexpr bool kCategories = false;

  void begin(std::size_t count) { filler.start(*tokenVect, count); }
  template <typename Token>
  void take(Token&& token, tokenCategory, tokenSpan) {
    filler.put(std::forward<Token>(token));
  }
  void end() {}

  std::vector<std::string>* tokenVect;
  tokenVectFiller filler;
};

}  // namespace

void tokenizeLine(const char* line, std::vector<std::string>& tokenVect) {
  // The line is copied before tokenVect is touched, so that it may live in
  // one of tokenVect's strings.
  const std::string_view text(line, std::strlen(line));
  vectorSink sink{&tokenVect, {}};
  if (text.size() >= kBufferBytes) {
    const std::string copy(text);
    scanSlowLine(copy.data(), copy.size(), sink);
    return;
  }
  scanBuffer buffer(text.size() + 1);
  scanLines(&text, 1, buffer, sink);
}

void tokenizeLine(std::string line, std::vector<std::string>& tokenVect) {
  // The character data ends at the first NUL, whatever follows it.
  tokenizeLine(line.c_str(), tokenVect);
}
