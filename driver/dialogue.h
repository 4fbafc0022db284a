// SPDX-License-Identifier: MIT
// dialogue.h - the console dialogue of the lexer program.
#ifndef LEXER_DRIVER_DIALOGUE_H
#define LEXER_DRIVER_DIALOGUE_H

#include <istream>
#include <string>
#include <vector>

#include "lexer/lexer.h"

// How a run ended. The failures are listed from the least to the most
// severe; a run in which several things failed ends with the most severe of
// them, and only that one is reported.
enum class runStatus {
  succeeded,
  outputFailed,  // std::cout could not take everything written to it
  inputFailed,   // a read of the input failed; the run went on as at its end
  outOfMemory,   // memory ran out; the run ended there
};

// The more severe of two statuses.
inline runStatus worseOf(runStatus a, runStatus b) { return a < b ? b : a; }

// Runs the whole dialogue: analyses the built-in sample program, asks for a
// program read from `input` one line at a time up to a line that is exactly
// ".", analyses it, then waits at "Press Q to quit " for one character other
// than white space. Everything is written to std::cout, which is flushed
// before every read of `input`.
//
// End of input ends the program being typed and the wait; the characters
// after the last line feed are a last line. A read that fails (the stream
// buffer throws) is taken as the end of input at that point, and `input` is
// read no more: the lines read until then are listed and analysed, the
// final prompt is written, and the result is inputFailed. When memory runs
// out (std::bad_alloc, from reading or from anywhere else), the dialogue
// ends at once with outOfMemory. Otherwise the result is outputFailed when
// std::cout is in error at the end, and succeeded when it is not.
//
// `input` throws on badbit while the dialogue runs, so that getline passes
// on what its buffer or the line's string threw instead of hiding it in the
// state; its exception mask is restored on return.
//
// `setUpStreams`, when given, runs first, inside the same handler: a set-up
// of the standard streams that runs out of memory ends the dialogue with
// outOfMemory before anything is written, and the streams are touched no
// more (not flushed, their masks left as they are), since a set-up cut
// short may leave them without a buffer to write to.
runStatus runDialogue(std::istream& input, void (*setUpStreams)() = nullptr);

// Reads a program from `input` as the dialogue does: one line at a time, a
// line feed ending each (a carriage return just before it belongs to the
// line end), up to a line that is exactly "." or the end of input; the
// characters after the last line feed are a last line; empty lines are
// dropped. Standard output is flushed before every read. A read that fails
// sets `failed` and ends the program there; the stream is not read again.
// std::bad_alloc passes through.
std::vector<std::string> readProgram(std::istream& input, bool& failed);

// Writes the listing of the program ("Line[", index, "].", a tab, the line),
// the analysis heading, and the analysis: scanProgram's notices, then the
// report of printLexicalInfo. The tables keep the analysis, and the span
// table, when given, where each token stands (the console has no use for
// it; the playground has).
void analyseProgram(
    std::vector<std::string> linesOfStatements,
    std::vector<std::vector<std::string>>& vectOfTokenVects,
    std::vector<std::vector<tokenCategory>>& vectOfCategoryVects,
    std::vector<std::vector<tokenSpan>>* vectOfSpanVects = nullptr);

// The one line written on standard error for a status, without its line
// feed; nullptr for succeeded.
const char* failureMessage(runStatus status);

#endif  // LEXER_DRIVER_DIALOGUE_H
