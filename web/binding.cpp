// SPDX-License-Identifier: MIT
// binding.cpp - the playground page's way into the library.
//
// The page writes the text of its text area into the input buffer and asks
// for its analysis. The console dialogue's own functions read the text into
// program lines, as the console program reads its standard input, and
// write the analysis as it does after its input prompt, from the listing to
// the end of the report, with std::cout captured by swapping its stream
// buffer.
// The page then reads three texts:
//   0  the report: the listing, the analysis heading, the bracketed notices
//      and the report blocks, byte for byte;
//   1  the token view: for each program line, one record "LABEL\tTOKEN\n"
//      per token in order, then an empty record "\n" (no token holds a tab
//      or a line feed, and neither a token nor a label is empty);
//   2  the seventeen labels, code by code, each followed by a line feed.
// Every lexical decision, and every label, is the library's.
#include <cstddef>
#include <iostream>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "driver/dialogue.h"
#include "lexer/lexer.h"

namespace {

std::string input;
std::string texts[3];
std::size_t programEnd = 0;

// Runs work with std::cout writing into a string, and returns the string.
template <typename Work>
std::string captured(Work work) {
  std::ostringstream stream;
  std::streambuf* const saved = std::cout.rdbuf(stream.rdbuf());
  work();
  std::cout.rdbuf(saved);
  return std::move(stream).str();
}

// The labels the report prints, code by code, each taken from a report of
// one token of that category: its last line is "Token[0]:x", two tabs and
// the label.
const std::vector<std::string>& labels() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> found;
    for (int code = KEYWORD; code <= UNKNOWN; ++code) {
      const std::vector<std::vector<std::string>> tokenTable = {{"x"}};
      const std::vector<std::vector<tokenCategory>> categoryTable = {
          {static_cast<tokenCategory>(code)}};
      const std::string report =
          captured([&] { printLexicalInfo(tokenTable, categoryTable); });
      const std::size_t tab = report.rfind('\t');
      found.push_back(report.substr(tab + 1, report.size() - tab - 2));
    }
    return found;
  }();
  return all;
}

// The input buffer, read in place as a stream.
struct inputBuffer : std::streambuf {
  explicit inputBuffer(std::string& text) {
    setg(text.data(), text.data(), text.data() + text.size());
  }
  std::size_t taken() const {
    return static_cast<std::size_t>(gptr() - eback());
  }
};

}  // namespace

extern "C" {

// Makes the input buffer size bytes long and returns it, for the page to
// fill before it calls lexerAnalyse.
char* lexerInput(std::size_t size) {
  input.assign(size, '\0');
  return input.data();
}

// Analyses the text in the input buffer into texts 0 and 1.
void lexerAnalyse() {
  inputBuffer buffer(input);
  std::istream stream(&buffer);
  bool failed = false;  // a string is always read whole
  std::vector<std::string> linesOfStatements = readProgram(stream, failed);
  programEnd = buffer.taken();
  std::vector<std::vector<std::string>> vectOfTokenVects;
  std::vector<std::vector<tokenCategory>> vectOfCategoryVects;
  texts[0] = captured([&] {
    analyseProgram(std::move(linesOfStatements), vectOfTokenVects,
                   vectOfCategoryVects);
  });

  std::string& view = texts[1];
  view.clear();
  for (std::size_t i = 0; i < vectOfTokenVects.size(); ++i) {
    for (std::size_t j = 0; j < vectOfTokenVects[i].size(); ++j) {
      const int code = vectOfCategoryVects[i][j];
      view += labels()[static_cast<std::size_t>(code)];
      view += '\t';
      view += vectOfTokenVects[i][j];
      view += '\n';
    }
    view += '\n';
  }
}

// Text which (0 to 2), and its size in bytes: asked for after lexerText.
const char* lexerText(int which) {
  if (which == 2 && texts[2].empty()) {
    for (const std::string& label : labels()) texts[2] += label + '\n';
  }
  return texts[static_cast<std::size_t>(which)].data();
}
std::size_t lexerTextSize(int which) {
  return texts[static_cast<std::size_t>(which)].size();
}

// The number of bytes of the input that the program took, its ending "."
// line included: less than the input's size when lines follow that line.
std::size_t lexerProgramEnd() { return programEnd; }
}
