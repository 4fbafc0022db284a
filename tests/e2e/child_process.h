// child_process.h - runs the lexer program as a child process for the
// end-to-end tests, with its standard output and standard error on pipes
// and its standard input either taken from a file or fed through a pipe.
//
// Every wait is bounded by a deadline, so a program that hangs or stays
// silent makes a test fail instead of blocking it; a child that is still
// running when its ChildProcess goes away is killed and reaped.
#ifndef LEXER_TESTS_E2E_CHILD_PROCESS_H
#define LEXER_TESTS_E2E_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;

// How long any single step may take before the test gives up on it. This is
// a guard against hangs, far beyond what a run needs, even a sanitized one
// on a busy machine; no test checks how fast anything is.
inline constexpr std::chrono::seconds kStepDeadline{30};

struct SpawnOptions {
  // argv[1] onwards; argv[0] is the program path.
  std::vector<std::string> arguments;
  // The child's whole environment; when absent it inherits ours.
  std::optional<std::vector<std::string>> environment;
  // A file to read standard input from; when absent standard input is a
  // pipe that the test writes to.
  std::optional<std::string> stdinFile;
};

class ChildProcess {
 public:
  // Starts `program`. Throws std::runtime_error when it cannot be started.
  ChildProcess(const std::string& program, const SpawnOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes all of text to the child's standard input pipe. Returns false
  // when the pipe is gone (the child closed it or exited).
  bool writeInput(std::string_view text);
  void closeInput();

  // Collects standard output until it holds `expected`, or until what has
  // arrived can no longer become it (a byte differs, or more has arrived),
  // or end of output, or the deadline. Returns what arrived.
  std::string readExpected(std::string_view expected,
                           Clock::duration deadline = kStepDeadline);

  // Collects whatever standard output arrives within `wait`. Used to show
  // that the program writes nothing while it waits for input.
  std::string readFor(Clock::duration wait);

  // Collects standard output up to its end. Returns nothing when the
  // deadline passes first.
  std::optional<std::string> readToEnd(Clock::duration deadline = kStepDeadline);

  // Everything the child has written to standard error so far, after
  // draining what is still in the pipe without waiting for more.
  std::string errorOutput();

  // True when the child has not exited yet.
  bool running();

  // Waits for the child to exit and returns its raw wait status; returns
  // nothing when the deadline passes first (the child is then left running
  // for the destructor to kill).
  std::optional<int> waitForExit(Clock::duration deadline = kStepDeadline);

 private:
  // Waits up to `wait` for output on either pipe and appends it to
  // stdout_ / stderr_. Returns false once both pipes have ended.
  bool pump(Clock::duration wait);
  std::string takeOutput();
  void reap(int options);

  pid_t pid_ = -1;
  std::optional<int> waitStatus_;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
  std::string stdout_;
  std::string stderr_;
};

// Describes a wait status for a failure message: "exited with status N" or
// "killed by signal N".
std::string describeStatus(int waitStatus);

// Reads a whole file, bytes unchanged. Throws std::runtime_error when it
// cannot be read.
std::string readFile(const std::string& path);

// Names the first byte at which two texts differ, with its line number, for
// failure messages about long transcripts.
std::string firstDifference(std::string_view actual, std::string_view expected);

}  // namespace e2e

#endif  // LEXER_TESTS_E2E_CHILD_PROCESS_H
