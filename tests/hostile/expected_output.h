// expected_output.h - whole outputs of a run of the lexer program, for the
// hostile-input tests: the fixed part up to the input prompt, and what a
// run writes for a user program, with each token's label given as text.
#ifndef LEXER_TESTS_HOSTILE_EXPECTED_OUTPUT_H
#define LEXER_TESTS_HOSTILE_EXPECTED_OUTPUT_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/expected_output.h"

namespace hostile {

// One token as the report shows it: its text and its label.
using reportedToken = std::pair<std::string, std::string>;
using reportedLine = std::vector<reportedToken>;

using expectedOutput::heading;
using expectedOutput::kAnalysisHeading;
using expectedOutput::kPrompt;
using expectedOutput::listing;
using expectedOutput::notice;

inline std::string tokenLine(std::size_t j, const reportedToken& token) {
  return expectedOutput::tokenLine(j, token.first, token.second);
}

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

// Everything a run writes before it reads its first input line.
inline const std::string kBeforeInput =
    "\nA program with 3 lines of statements.\n"
    "Line[0].\tX1=if(x  <=y) X1=X1-2;\n"
    "Line[1].\tif(a<=b) x==x\n"
    "Line[2].\twhile (X1== (X2-4) )X2 = X1 % a; //test\n" +
    kAnalysisHeading +
    report({
        {{"X1", "ID_NAME"}, {"=", "ASSIGNEMT_OP"}, {"if", "KEYWORD"},
         {"(", "LEFT_PARENTHESIS"}, {"x", "ID_NAME"}, {"<=", "RELATIONAL_OP"},
         {"y", "ID_NAME"}, {")", "RIGHT_PARENTHESIS"}, {"X1", "ID_NAME"},
         {"=", "ASSIGNEMT_OP"}, {"X1", "ID_NAME"}, {"-", "NUMERICAL_OP"},
         {"2", "NUMERICAL_LITERAL"}, {";", "SEMICOLON"}},
        {{"if", "KEYWORD"}, {"(", "LEFT_PARENTHESIS"}, {"a", "ID_NAME"},
         {"<=", "RELATIONAL_OP"}, {"b", "ID_NAME"}, {")", "RIGHT_PARENTHESIS"},
         {"x", "ID_NAME"}, {"==", "RELATIONAL_OP"}, {"x", "ID_NAME"}},
        {{"while", "KEYWORD"}, {"(", "LEFT_PARENTHESIS"}, {"X1", "ID_NAME"},
         {"==", "RELATIONAL_OP"}, {"(", "LEFT_PARENTHESIS"}, {"X2", "ID_NAME"},
         {"-", "NUMERICAL_OP"}, {"4", "NUMERICAL_LITERAL"},
         {")", "RIGHT_PARENTHESIS"}, {")", "RIGHT_PARENTHESIS"}, {"X2", "ID_NAME"},
         {"=", "ASSIGNEMT_OP"}, {"X1", "ID_NAME"}, {"%", "NUMERICAL_OP"},
         {"a", "ID_NAME"}, {";", "SEMICOLON"}, {"//", "COMMENT"},
         {"test", "ID_NAME"}},
    }) +
    expectedOutput::kInputPrompt;

// What a run writes from the second listing on, for the kept program lines,
// the notices of the scan and the report of each line.
inline std::string afterInput(const std::vector<std::string>& lines,
                              const std::string& notices,
                              const std::vector<reportedLine>& reported) {
  return listing(lines) + kAnalysisHeading + notices + report(reported) + kPrompt;
}

}  // namespace hostile

#endif  // LEXER_TESTS_HOSTILE_EXPECTED_OUTPUT_H
