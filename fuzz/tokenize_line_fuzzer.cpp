// tokenize_line_fuzzer.cpp - one line of arbitrary bytes through the
// tokenizer and the classifier, checked against the plain reference and
// against properties that hold for every line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/support/expected_output.h"
#include "lexer/lexer.h"
#include "tests/support/reference_lexer.h"

using fuzzsupport::coutCapture;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  // What the tokenizer sees: the line up to its first NUL.
  const std::string visible = line.substr(0, line.find('\0'));

  coutCapture capture;

  // The string form, with every byte of the input, embedded NULs included.
  // The output vector starts with stale entries that must disappear.
  std::vector<std::string> tokenVect = {"stale", "", "\"x y\""};
  tokenizeLine(line, tokenVect);
  FUZZ_CHECK(capture.take().empty());  // the tokenizer writes nothing

  // The character-string form on the same text.
  std::vector<std::string> fromChars(5, "old");
  tokenizeLine(visible.c_str(), fromChars);
  FUZZ_CHECK(fromChars == tokenVect);

  // Tokenizing again gives the same tokens.
  std::vector<std::string> again;
  tokenizeLine(line, again);
  FUZZ_CHECK(again == tokenVect);

  FUZZ_CHECK(tokenVect == reference::tokens(visible.c_str()));

  for (const std::string& token : tokenVect) {
    FUZZ_CHECK(!token.empty());
    FUZZ_CHECK(token.find('\0') == std::string::npos);
    // White space of every kind was turned into spaces, and only a string
    // literal holds spaces.
    FUZZ_CHECK(std::none_of(token.begin(), token.end(), [](char c) {
      return c != ' ' && fuzzsupport::isWhiteSpace(c);
    }));
    if (token[0] != '"') FUZZ_CHECK(token.find(' ') == std::string::npos);
  }

  // No character is lost or invented: without white space the tokens spell
  // the line, plus the closing quote of an unterminated literal. Each quote
  // outside a literal opens one and the next closes it, so a literal is left
  // open exactly when the line has an odd number of quotes.
  std::string joined;
  for (const std::string& token : tokenVect) joined += token;
  std::string expectedJoined = fuzzsupport::withoutWhiteSpace(visible);
  if (std::count(visible.begin(), visible.end(), '"') % 2 == 1) {
    expectedJoined += '"';
  }
  FUZZ_CHECK(fuzzsupport::withoutWhiteSpace(joined) == expectedJoined);

  // Classification: one category per token, each a valid code and equal to
  // the reference; a notice for each UNKNOWN token and for nothing else.
  std::vector<tokenCategory> categoryVect(7, COMMENT);
  classifyTokens(tokenVect, categoryVect);
  const std::string notices = capture.take();
  capture.restore();

  FUZZ_CHECK(categoryVect.size() == tokenVect.size());
  std::string expectedNotices;
  for (std::size_t k = 0; k < tokenVect.size(); ++k) {
    const int code = categoryVect[k];
    FUZZ_CHECK(code >= 0 && code <= 16);
    FUZZ_CHECK(categoryVect[k] == reference::categoryOf(tokenVect[k]));
    if (categoryVect[k] == UNKNOWN) {
      expectedNotices += expectedOutput::notice(tokenVect[k]);
    }
  }
  FUZZ_CHECK(notices == expectedNotices);
  return 0;
}
