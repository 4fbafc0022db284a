// child_run.h - runs the lexer program as a child process on given
// standard input, with standard output captured, closed, on /dev/full or
// on a pipe nobody reads, and reports how the run ended.
#ifndef LEXER_TESTS_HOSTILE_CHILD_RUN_H
#define LEXER_TESTS_HOSTILE_CHILD_RUN_H

#include <cstddef>
#include <string>

namespace hostile {

enum class outputTarget {
  file,        // captured in a file and returned
  closed,      // file descriptor 1 closed, as with >&-
  deviceFull,  // /dev/full: every write fails with "no space left"
  brokenPipe,  // a pipe whose read end is already closed
};

struct runResult {
  bool finished = false;  // false: still running at the guard and killed
  bool exited = false;    // ended by exit, not by a signal
  int exitStatus = -1;
  int signal = 0;
  std::string output;     // standard output, for outputTarget::file
  std::string errors;     // standard error, always captured
  std::size_t inputRead = 0;  // bytes of a file given as standard input that were read
};

// Runs the program with `input` as its whole standard input (a file, so
// end of input comes right after the last byte). The guard only stops a
// hung child so that the test fails instead of hanging; it is no timing.
runResult runProgram(const std::string& input, outputTarget target = outputTarget::file);

// The same with standard input closed (<&-).
runResult runProgramWithoutInput();

// The same with both standard streams on pipes, as in `producer | lexer |
// consumer`: the input is written `chunk` bytes at a time while the output
// is read as it comes, so reads and writes of the program are partial.
runResult runProgramThroughPipes(const std::string& input, std::size_t chunk);

}  // namespace hostile

#endif  // LEXER_TESTS_HOSTILE_CHILD_RUN_H
