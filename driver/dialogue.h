// SPDX-License-Identifier: MIT
// dialogue.h - the console dialogue of the lexer program.
#ifndef LEXER_DRIVER_DIALOGUE_H
#define LEXER_DRIVER_DIALOGUE_H

#include <istream>

// Runs the whole dialogue: analyses the built-in sample program, asks for a
// program read from `input` one line at a time up to a line that is exactly
// ".", analyses it, then waits at "Press Q to quit " for one character other
// than white space. End of input ends the program being typed and the wait.
// Everything is written to std::cout.
void runDialogue(std::istream& input);

#endif  // LEXER_DRIVER_DIALOGUE_H
