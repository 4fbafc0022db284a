// expected_output.h - the texts a run of the lexer program writes, spelled
// out so that tests can compare whole outputs: the fixed part up to the
// input prompt, and builders for the listing and report of a user program.
#ifndef LEXER_TESTS_HOSTILE_EXPECTED_OUTPUT_H
#define LEXER_TESTS_HOSTILE_EXPECTED_OUTPUT_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace hostile {

// One token as the report shows it: its text and its label.
using reportedToken = std::pair<std::string, std::string>;
using reportedLine = std::vector<reportedToken>;

inline const std::string kPrompt = "Press Q to quit ";
inline const std::string kAnalysisHeading =
    "\nLexical analysis of the program line by line.\n\n";

inline std::string heading(std::size_t i) {
  return "***************************** Lexical Info of Line " + std::to_string(i) +
         "***************************** \n";
}

inline std::string tokenLine(std::size_t j, const reportedToken& token) {
  return "Token[" + std::to_string(j) + "]:" + token.first + "\t\t" + token.second +
         "\n";
}

inline std::string report(const std::vector<reportedLine>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += '\n';
    text += heading(i);
    for (std::size_t j = 0; j < lines[i].size(); ++j) text += tokenLine(j, lines[i][j]);
  }
  return text;
}

inline std::string listing(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += "Line[" + std::to_string(i) + "].\t" + lines[i] + "\n";
  }
  return text;
}

inline std::string notice(const std::string& token) { return "\n[" + token + "]\n"; }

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
    "\n" + std::string(68, '*') + "\n\n" +
    "Enter a program (as lines of statements), one line at a time,\n"
    "with a line of single . to signal the end of the program input.\n";

// What a run writes from the second listing on, for the kept program lines,
// the notices of the scan and the report of each line.
inline std::string afterInput(const std::vector<std::string>& lines,
                              const std::string& notices,
                              const std::vector<reportedLine>& reported) {
  return listing(lines) + kAnalysisHeading + notices + report(reported) + kPrompt;
}

}  // namespace hostile

#endif  // LEXER_TESTS_HOSTILE_EXPECTED_OUTPUT_H
