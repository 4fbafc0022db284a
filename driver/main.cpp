// SPDX-License-Identifier: MIT
// main.cpp - the lexer console program.
//
// The dialogue runs on std::cin and std::cout as the standard library gives
// them. The program's own rule for line ends (a carriage return just before
// a line feed belongs to the line end) must be the only one applied, so on
// Windows both streams are put in binary mode; elsewhere they are binary
// already, and the output has the same bytes on every platform.
//
// A run that fails (a read, a write or memory) says so in one line on
// standard error and ends with status 1; every other run ends with status 0
// and writes nothing there.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "driver/dialogue.h"

namespace {

bool streamsReady = false;

// The dialogue handles every exception it can meet; what still reaches
// std::terminate is an exception the runtime had no memory to make (and,
// in the smallest address spaces, the set-up of the runtime's own
// structures). C's standard error is unbuffered and needs no memory to
// write the line, and std::_Exit ends the run without unwinding or
// flushing anything that might allocate.
[[noreturn]] void outOfMemoryAtTheLast() noexcept {
  std::fputs(failureMessage(runStatus::outOfMemory), stderr);
  std::fputc('\n', stderr);
  std::_Exit(1);
}

// Standard input gets a buffered stream of its own, which reads lines far
// faster than the one shared with C's stdio. Making the streams allocates
// their buffers, and so runs inside the dialogue's handler for memory.
void setUpStreams() {
  std::ios::sync_with_stdio(false);
  streamsReady = true;
}

}  // namespace

int main() {
  // Before anything that may allocate, and before the streams are touched.
  std::set_terminate(outOfMemoryAtTheLast);
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // A reader that goes away, or a file that may grow no more, makes the
  // writes fail; neither must kill the run, which reads its input to the
  // end like any other and then reports the failed write.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  runStatus status = runDialogue(std::cin, setUpStreams);
  // Where std::cin still reads through C's stdin (libc++, MSVC), a failed
  // read ends the stream as the end of input does, and only stdin's error
  // indicator tells the two apart.
  if (std::ferror(stdin)) status = worseOf(status, runStatus::inputFailed);

  const char* const message = failureMessage(status);
  if (message == nullptr) return 0;
  if (streamsReady) {
    std::cerr << message << '\n';
  } else {
    // The set-up ran out of memory part of the way through, and std::cerr
    // may be left without a buffer; C's stderr needs none.
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  return 1;
}
