// SPDX-License-Identifier: MIT
// main.cpp - the lexer console program.
//
// The dialogue runs on std::cin and std::cout as the standard library gives
// them. The program's own rule for line ends (a carriage return just before
// a line feed belongs to the line end) must be the only one applied, so on
// Windows both streams are put in binary mode; elsewhere they are binary
// already, and the output has the same bytes on every platform.
#include <csignal>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

#include "driver/dialogue.h"

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
#ifdef SIGPIPE
  // A reader that goes away makes the writes fail; it must not kill the
  // run, which reads its input to the end like any other.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // Standard input gets a buffered stream of its own, which reads lines far
  // faster than the one shared with C's stdio.
  std::ios::sync_with_stdio(false);

  runDialogue(std::cin);

  // Output that could not be written, in full, is a failure: standard
  // output closed, a full device, a reader that went away.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "lexer: cannot write standard output\n";
    return 1;
  }
  return 0;
}
