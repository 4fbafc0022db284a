// SPDX-License-Identifier: MIT
// tokenize_line_fuzzer.cpp - one line of arbitrary bytes through the
// tokenizer and the classifier, checked against the plain reference and
// against properties that hold for every line; and through scanProgram,
// which must give what tokenizeLine and classifyTokens give, and with spans,
// which must be the reference's, fresh and as a rescan.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lexer/lexer.h"
#include "tests/support/expected_output.h"
#include "tests/support/reference_lexer.h"

using fuzzsupport::coutCapture;

namespace {

using tokenTable = std::vector<std::vector<std::string>>;
using categoryTable = std::vector<std::vector<tokenCategory>>;
using spanTable = std::vector<std::vector<tokenSpan>>;

// The tables and the output of tokenizeLine followed by classifyTokens for
// every line, and the reference's spans.
struct stepByStep {
  tokenTable tokens;
  categoryTable categories;
  spanTable spans;
  std::string output;
};

bool sameSpans(const spanTable& a, const spanTable& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](tokenSpan p, tokenSpan q) {
                            return p.column == q.column && p.length == q.length;
                          });
      });
}

stepByStep scanStepByStep(const std::vector<std::string>& lines,
                          coutCapture& capture) {
  stepByStep result;
  for (const std::string& line : lines) {
    std::vector<std::string> tokenVect;
    std::vector<tokenCategory> categoryVect;
    tokenizeLine(line, tokenVect);
    classifyTokens(tokenVect, categoryVect);
    result.tokens.push_back(tokenVect);
    result.categories.push_back(categoryVect);
    result.spans.push_back(reference::spans(line.c_str()));
  }
  result.output = capture.take();
  return result;
}

// scanProgram into the tables given, which may hold another program's
// entries, against tokenizeLine and classifyTokens; then with spans, into
// `spanned` and `spans`, which may hold another program's too.
struct spannedTables {
  tokenTable tokens;
  categoryTable categories;
  spanTable spans;
};
void checkScan(const std::vector<std::string>& lines, const stepByStep& want,
               tokenTable& tokens, categoryTable& categories,
               spannedTables& spanned, coutCapture& capture) {
  scanProgram(lines, tokens, categories);
  FUZZ_CHECK(capture.take() == want.output);
  FUZZ_CHECK(tokens == want.tokens);
  FUZZ_CHECK(categories == want.categories);
  scanProgram(lines, spanned.tokens, spanned.categories, spanned.spans);
  FUZZ_CHECK(capture.take() == want.output);
  FUZZ_CHECK(spanned.tokens == want.tokens);
  FUZZ_CHECK(spanned.categories == want.categories);
  FUZZ_CHECK(sameSpans(spanned.spans, want.spans));
}

std::vector<std::string> splitAtLineFeeds(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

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

  // scanProgram on the line as a program of one line, and on the line cut
  // at its line feeds as a program of several, each into empty tables and
  // into the tables of the other: the same tables and output as tokenizeLine
  // and classifyTokens line by line.
  coutCapture scanCapture;
  const std::vector<std::string> oneLine = {line};
  const std::vector<std::string> cut = splitAtLineFeeds(line);
  const stepByStep wantOne = scanStepByStep(oneLine, scanCapture);
  const stepByStep wantCut = scanStepByStep(cut, scanCapture);
  tokenTable tokens;
  categoryTable categories;
  spannedTables spanned;
  checkScan(cut, wantCut, tokens, categories, spanned, scanCapture);
  checkScan(oneLine, wantOne, tokens, categories, spanned, scanCapture);
  checkScan(cut, wantCut, tokens, categories, spanned, scanCapture);
  checkScan(cut, wantCut, tokens, categories, spanned, scanCapture);
  tokenTable freshTokens;
  categoryTable freshCategories;
  spannedTables freshSpanned;
  checkScan(oneLine, wantOne, freshTokens, freshCategories, freshSpanned,
            scanCapture);
  FUZZ_CHECK(freshTokens.size() == 1 && freshTokens[0] == tokenVect);
  FUZZ_CHECK(freshCategories.size() == 1 && freshCategories[0] == categoryVect);
  return 0;
}
