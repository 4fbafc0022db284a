// SPDX-License-Identifier: MIT
// dialogue.cpp - the console dialogue: the sample program, reading the
// user's program, the listings, the prompts and the final keystroke. All
// lexical work is the library's.
#include "driver/dialogue.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <utility>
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
// The listing line gets its whole size, line feed included, before it is
// built, so that a long program line costs one copy and no more.
void writeListing(const std::vector<std::string>& linesOfStatements) {
  std::string listingLine;
  for (std::size_t i = 0; i < linesOfStatements.size(); ++i) {
    std::array<char, 24> digits;
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), i);
    const std::string& line = linesOfStatements[i];
    const auto digitCount =
        static_cast<std::size_t>(result.ptr - digits.data());
    listingLine.reserve(digitCount + line.size() + 9);  // "Line[" "].\t" "\n"
    listingLine = "Line[";
    listingLine.append(digits.data(), result.ptr);
    listingLine += "].\t";
    listingLine += line;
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
// dropped. Standard output is flushed first, so that everything written is
// seen before the program waits.
//
// Returns false when there is no line left: input has ended, or a read has
// failed, before any character of it. A read that fails sets `failed`; the
// stream is bad then and must not be read again. The characters that
// arrived before the end, or before the failure, are a last line like any
// other. std::bad_alloc passes through, and is thrown for a line longer
// than a string can hold.
bool readLine(std::istream& input, std::string& buffer, bool& failed) {
  std::cout.flush();
  buffer.clear();
  try {
    std::getline(input, buffer);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // Whatever the stream buffer threw: the read failed. getline keeps
    // what it had taken before.
    failed = true;
    return !buffer.empty();
  }
  if (input.fail() && !input.eof()) {
    // getline stopped before a line feed and before the end of input: the
    // line is longer than a string can hold (max_size(), a quarter of the
    // address space on a 32-bit system). The memory for it cannot be had,
    // and the run ends as when memory runs out.
    throw std::bad_alloc();
  }
  if (input.fail()) return false;
  const bool endedByLineFeed = !input.eof();
  if (endedByLineFeed && !buffer.empty() && buffer.back() == '\r') {
    buffer.pop_back();
  }
  return true;
}

// Lines shorter than this are copied into the program when the read buffer
// has much spare room; longer ones are always moved.
constexpr std::size_t kLongLine = 64 * 1024;

// Appends the line just read to the program lines. The buffer's string is
// moved in whenever that wastes little room, and always for a long line,
// for which a copy would cost as much again as the line. A short line in a
// buffer that has grown well beyond it (by a longer line before it, or by
// getline's growth) is copied at its exact size, and the buffer keeps its
// room for the next line.
void keepLine(std::vector<std::string>& linesOfStatements,
              std::string& buffer) {
  const std::size_t spare = buffer.capacity() - buffer.size();
  if (spare <= buffer.size() / 8 || buffer.size() >= kLongLine) {
    linesOfStatements.push_back(std::move(buffer));
  } else {
    linesOfStatements.push_back(buffer);
  }
}

// Waits for one character other than white space, which is read and not
// examined. Standard output is flushed first. A read that fails sets
// `failed`.
void readFinalCharacter(std::istream& input, bool& failed) {
  std::cout.flush();
  char quit = 0;
  try {
    input >> quit;  // skips white space; whatever the character is, it ends
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    failed = true;
  }
  static_cast<void>(quit);
}

// The whole dialogue, as runDialogue describes it; `inputFailed` is set
// when a read of `input` fails.
void talk(std::istream& input, bool& inputFailed) {
  writeLine("");
  writeLine("A program with 3 lines of statements.");
  std::vector<std::vector<std::string>> myVectOfTokenVects;
  std::vector<std::vector<tokenCategory>> myVectOfCategoryVects;
  analyseProgram(
      {
          "X1=if(x  <=y) X1=X1-2;",
          "if(a<=b) x==x",
          "while (X1== (X2-4) )X2 = X1 % a; //test",
      },
      myVectOfTokenVects, myVectOfCategoryVects);

  writeLine("");
  writeLine(
      "********************************************************************");
  writeLine("");
  writeLine("Enter a program (as lines of statements), one line at a time,");
  writeLine("with a line of single . to signal the end of the program input.");

  analyseProgram(readProgram(input, inputFailed), myVectOfTokenVects,
                 myVectOfCategoryVects);

  std::cout << "Press Q to quit ";
  std::cout.flush();
  // After the end of input, or a failed read, there is nothing left to wait
  // for.
  if (!inputFailed && input.good()) readFinalCharacter(input, inputFailed);
}

// Puts back the exception mask the caller had set on a stream. Setting a
// mask throws when it covers the stream's state; the mask is set all the
// same, and the dialogue's status says what failed.
void restoreExceptions(std::istream& input, std::ios::iostate mask) {
  try {
    input.exceptions(mask);
  } catch (const std::ios::failure&) {
  }
}

}  // namespace

std::vector<std::string> readProgram(std::istream& input, bool& failed) {
  std::vector<std::string> linesOfStatements;
  std::string buffer;
  // End of input, or a failed read, ends the program as the line "." would.
  while (!failed && readLine(input, buffer, failed) && buffer != ".") {
    if (!buffer.empty()) keepLine(linesOfStatements, buffer);
  }
  // The read buffer goes with this frame; the list's spare room is given
  // back too, before the analysis, which needs memory of its own.
  linesOfStatements.shrink_to_fit();
  return linesOfStatements;
}

void analyseProgram(
    std::vector<std::string> linesOfStatements,
    std::vector<std::vector<std::string>>& vectOfTokenVects,
    std::vector<std::vector<tokenCategory>>& vectOfCategoryVects,
    std::vector<std::vector<tokenSpan>>* vectOfSpanVects) {
  writeListing(linesOfStatements);
  writeAnalysisHeading();
  if (vectOfSpanVects != nullptr) {
    scanProgram(linesOfStatements, vectOfTokenVects, vectOfCategoryVects,
                *vectOfSpanVects);
  } else {
    scanProgram(linesOfStatements, vectOfTokenVects, vectOfCategoryVects);
  }
  // The report is printed from the tables alone. The lines are given back
  // first, so that a long line is not held while the report line of its
  // long token is built.
  std::vector<std::string>().swap(linesOfStatements);
  printLexicalInfo(vectOfTokenVects, vectOfCategoryVects);
}

runStatus runDialogue(std::istream& input, void (*setUpStreams)()) {
  bool streamsReady = setUpStreams == nullptr;
  bool inputFailed = false;
  bool outOfMemory = false;
  std::ios::iostate callersMask = std::ios::goodbit;
  try {
    if (setUpStreams != nullptr) {
      setUpStreams();
      streamsReady = true;
    }
    callersMask = input.exceptions();
    // A stream that is bad already has nothing to give and is not read.
    inputFailed = input.bad();
    if (!inputFailed) input.exceptions(std::ios::badbit);
    talk(input, inputFailed);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (!streamsReady) return runStatus::outOfMemory;
  restoreExceptions(input, callersMask);
  std::cout.flush();
  if (outOfMemory) return runStatus::outOfMemory;

  runStatus status = runStatus::succeeded;
  if (!std::cout) status = runStatus::outputFailed;
  if (inputFailed) status = worseOf(status, runStatus::inputFailed);
  return status;
}

const char* failureMessage(runStatus status) {
  switch (status) {
    case runStatus::succeeded: return nullptr;
    case runStatus::outputFailed: return "lexer: cannot write standard output";
    case runStatus::inputFailed: return "lexer: cannot read standard input";
    case runStatus::outOfMemory: return "lexer: out of memory";
  }
  return nullptr;
}
