// SPDX-License-Identifier: MIT
// expected_dialogue.h - what the console dialogue writes for a given
// standard input, predicted from the input with the reference lexer: the
// fixed texts, the listing of the lines kept, and the notices and report
// of each analysis. Also how much of the input the dialogue takes, so that
// a test knows whether a read that fails at some byte is ever made.
#ifndef LEXER_TESTS_SUPPORT_EXPECTED_DIALOGUE_H
#define LEXER_TESTS_SUPPORT_EXPECTED_DIALOGUE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "tests/support/expected_output.h"
#include "tests/support/reference_lexer.h"

namespace expectedDialogue {

inline bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// The lines the dialogue keeps from the input: every line up to the first
// line ".", without a carriage return that stands just before its line
// feed, empty lines dropped. A last line without a line feed still counts.
inline std::vector<std::string> keptLines(std::string_view input) {
  std::vector<std::string> kept;
  std::size_t start = 0;
  while (start < input.size()) {
    const std::size_t end = input.find('\n', start);
    std::string line;
    if (end == std::string_view::npos) {
      line = std::string(input.substr(start));
      start = input.size();
    } else {
      line = std::string(input.substr(start, end - start));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start = end + 1;
    }
    if (line == ".") break;
    if (!line.empty()) kept.push_back(line);
  }
  return kept;
}

// The offset just after the line feed of the line "." that ends the
// program; nothing when the input has no such line.
inline std::optional<std::size_t> endLineEnd(std::string_view input) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (line == ".") return start;
  }
}

// The offset of the character the final prompt's read takes: the first
// byte other than white space after the line "."; nothing when the input
// ends before one.
inline std::optional<std::size_t> finalCharacterAt(std::string_view input) {
  const std::optional<std::size_t> start = endLineEnd(input);
  if (!start) return std::nullopt;
  for (std::size_t at = *start; at < input.size(); ++at) {
    if (!isWhiteSpace(input[at])) return at;
  }
  return std::nullopt;
}

// Whether the dialogue ever asks for the byte at `offset` of the input (or
// past its end, for offset == input.size()): it reads everything up to the
// final character, and nothing after it.
inline bool readsByte(std::string_view input, std::size_t offset) {
  const std::optional<std::size_t> last = finalCharacterAt(input);
  return !last || offset <= *last;
}

// Listing, analysis heading, notices and report of one analysis.
inline std::string analysis(const std::vector<std::string>& lines) {
  std::string notices;
  std::string report;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> tokenVect =
        reference::tokens(lines[i].c_str());
    std::vector<tokenCategory> categoryVect;
    for (const std::string& token : tokenVect) {
      categoryVect.push_back(reference::categoryOf(token));
      if (categoryVect.back() == UNKNOWN) {
        notices += expectedOutput::notice(token);
      }
    }
    report += expectedOutput::reportBlock(i, tokenVect, categoryVect);
  }
  return expectedOutput::listing(lines) + expectedOutput::kAnalysisHeading +
         notices + report;
}

// Everything before the first read: the analysis of the sample program and
// the input prompt.
inline const std::string& beforeInput() {
  static const std::string text =
      "\nA program with 3 lines of statements.\n" +
      analysis({"X1=if(x  <=y) X1=X1-2;", "if(a<=b) x==x",
                "while (X1== (X2-4) )X2 = X1 % a; //test"}) +
      expectedOutput::kInputPrompt;
  return text;
}

// The whole output of a run on `input`, which ends there.
inline std::string wholeRun(std::string_view input) {
  return beforeInput() + analysis(keptLines(input)) + expectedOutput::kPrompt;
}

}  // namespace expectedDialogue

#endif  // LEXER_TESTS_SUPPORT_EXPECTED_DIALOGUE_H
