// SPDX-License-Identifier: MIT
// dialogue.cpp - the console dialogue: the sample program, reading the
// user's program, the listings, the prompts and the final keystroke. All
// lexical work is the library's.
#include "driver/dialogue.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace {

// Writes line, to which a line feed is added, to the stream in one piece,
// then flushes.
void writeWholeLine(std::string& line) {
  line += '\n';
  std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cout.flush();
}

void writeLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line = text;
  writeWholeLine(line);
}

// One line per program line: "Line[", the index, "].", a tab, the line.
void writeListing(const std::vector<std::string>& linesOfStatements) {
  std::string listingLine;
  for (std::size_t i = 0; i < linesOfStatements.size(); ++i) {
    std::array<char, 24> digits;
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), i);
    listingLine = "Line[";
    listingLine.append(digits.data(), result.ptr);
    listingLine += "].\t";
    listingLine += linesOfStatements[i];
    writeWholeLine(listingLine);
  }
}

void writeAnalysisHeading() {
  writeLine("");
  writeLine("Lexical analysis of the program line by line.");
  writeLine("");
}

// Reads one line into buffer, up to a line feed, which is consumed. A
// carriage return just before that line feed belongs to the line end and is
// dropped. Returns false only when input has ended before any character; a
// last line without a line feed is still a line.
bool readLine(std::istream& input, std::string& buffer) {
  std::cout.flush();
  if (!std::getline(input, buffer)) return false;
  const bool endedByLineFeed = !input.eof();
  if (endedByLineFeed && !buffer.empty() && buffer.back() == '\r') {
    buffer.pop_back();
  }
  return true;
}

}  // namespace

void runDialogue(std::istream& input) {
  std::vector<std::string> myLinesOfStatements = {
      "X1=if(x  <=y) X1=X1-2;",
      "if(a<=b) x==x",
      "while (X1== (X2-4) )X2 = X1 % a; //test",
  };

  writeLine("");
  writeLine("A program with 3 lines of statements.");
  writeListing(myLinesOfStatements);
  writeAnalysisHeading();

  std::vector<std::vector<std::string>> myVectOfTokenVects;
  std::vector<std::vector<tokenCategory>> myVectOfCategoryVects;
  scanProgram(myLinesOfStatements, myVectOfTokenVects, myVectOfCategoryVects);
  printLexicalInfo(myVectOfTokenVects, myVectOfCategoryVects);

  writeLine("");
  writeLine(
      "********************************************************************");
  writeLine("");
  writeLine("Enter a program (as lines of statements), one line at a time,");
  writeLine("with a line of single . to signal the end of the program input.");

  std::string buffer = " ";
  myLinesOfStatements.clear();
  while (buffer != ".") {
    // End of input ends the program as the line "." would.
    if (!readLine(input, buffer)) break;
    if (!buffer.empty() && buffer != ".") myLinesOfStatements.push_back(buffer);
  }
  // The read buffer and the spare room of the list are no longer needed;
  // give them back before the analysis, which needs memory of its own.
  std::string().swap(buffer);
  myLinesOfStatements.shrink_to_fit();

  writeListing(myLinesOfStatements);
  writeAnalysisHeading();
  scanProgram(myLinesOfStatements, myVectOfTokenVects, myVectOfCategoryVects);
  printLexicalInfo(myVectOfTokenVects, myVectOfCategoryVects);

  std::cout << "Press Q to quit ";
  std::cout.flush();
  char quit = 0;
  input >> quit;  // skips white space; whatever the character is, it ends
  static_cast<void>(quit);
}
