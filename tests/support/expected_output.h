// SPDX-License-Identifier: MIT
// expected_output.h - the texts the lexer program and library write,
// spelled out from the language rules on the test side, so that tests and
// fuzz targets can predict and compare whole outputs. Each piece ends with
// its line feed unless its name says otherwise. This is the one description
// of the output; what a run writes before it reads its input is kept
// byte for byte in tests/e2e/sample_analysis.out.
#ifndef LEXER_TESTS_SUPPORT_EXPECTED_OUTPUT_H
#define LEXER_TESTS_SUPPORT_EXPECTED_OUTPUT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace expectedOutput {

// The label of each category code; any other code reads as "UNKNOWN".
inline constexpr std::string_view kLabels[] = {
    "KEYWORD",           "ID_NAME",         "ASSIGNEMT_OP",
    "NUMERICAL_OP",      "LOGICAL_OP",      "RELATIONAL_OP",
    "NUMERICAL_LITERAL", "STRING_LITERAL",  "COLON",
    "SEMICOLON",         "COMMA",           "LEFT_PARENTHESIS",
    "RIGHT_PARENTHESIS", "LEFT_CURLYBRACE", "RIGHT_CURLYBRACE",
    "COMMENT",           "UNKNOWN"};

inline std::string_view labelOf(int code) {
  return code >= 0 && code < UNKNOWN ? kLabels[code] : kLabels[UNKNOWN];
}

// The final prompt, which has no line end.
inline const std::string kPrompt = "Press Q to quit ";

// The empty line, the analysis heading and the empty line before a report.
inline const std::string kAnalysisHeading =
    "\nLexical analysis of the program line by line.\n\n";

// What stands between the report on the sample program and the user's
// input: the line of asterisks and the two lines of the input prompt.
inline const std::string kInputPrompt =
    std::string("\n").append(68, '*').append(
        "\n\n"
        "Enter a program (as lines of statements), one line at a time,\n"
        "with a line of single . to signal the end of the program "
        "input.\n");

// The notice for one unrecognised token.
inline std::string notice(std::string_view token) {
  return "\n[" + std::string(token) + "]\n";
}

// The heading line of report line i, without its line feed.
inline std::string headingText(std::size_t i) {
  const std::string separator = "***************************** ";
  return separator + "Lexical Info of Line " + std::to_string(i) + separator;
}

inline std::string heading(std::size_t i) { return headingText(i) + "\n"; }

inline std::string tokenLine(std::size_t j, std::string_view text,
                             std::string_view label) {
  return "Token[" + std::to_string(j) + "]:" + std::string(text) + "\t\t" +
         std::string(label) + "\n";
}

// The report block of line i: empty line, heading line, token lines.
inline std::string reportBlock(std::size_t i,
                               const std::vector<std::string>& tokenVect,
                               const std::vector<tokenCategory>& categoryVect) {
  std::string block = "\n";
  block += heading(i);
  for (std::size_t j = 0; j < tokenVect.size(); ++j) {
    block += tokenLine(j, tokenVect[j], labelOf(categoryVect[j]));
  }
  return block;
}

// One token as the report shows it, and the tokens of one report line.
struct reportedToken {
  std::string text;
  tokenCategory category;
};
using reportedLine = std::vector<reportedToken>;

inline std::string tokenLine(std::size_t j, const reportedToken& token) {
  return tokenLine(j, token.text, labelOf(token.category));
}

// The report blocks of a whole program, line i from lines[i].
inline std::string report(const std::vector<reportedLine>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += '\n';
    text += heading(i);
    for (std::size_t j = 0; j < lines[i].size(); ++j) {
      text += tokenLine(j, lines[i][j]);
    }
  }
  return text;
}

// The program listing: one "Line[i].\t" line per program line.
inline std::string listing(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += "Line[" + std::to_string(i) + "].\t" + lines[i] + "\n";
  }
  return text;
}

// What a run writes from the second listing on: the listing of the kept
// program lines, the analysis heading, the notices of the scan, the report
// and the final prompt.
inline std::string afterInput(const std::vector<std::string>& lines,
                              const std::string& notices,
                              const std::vector<reportedLine>& reported) {
  return listing(lines) + kAnalysisHeading + notices + report(reported) +
         kPrompt;
}

}  // namespace expectedOutput

#endif  // LEXER_TESTS_SUPPORT_EXPECTED_OUTPUT_H
