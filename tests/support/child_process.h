// SPDX-License-Identifier: MIT
// child_process.h - runs the lexer program as a child process, for every
// test that needs a real process: the live dialogue over pipes, and runs on
// hostile input and on standard output that cannot be written.
//
// Standard input is a pipe the test writes to, a file holding given bytes
// (opened here, so that the offset the child leaves behind tells how much
// of it was read), a directory, a pseudo-terminal the test types into and
// can hang up, or closed. Standard output is a pipe, a file, closed,
// /dev/full, or a pipe whose reader has gone. Standard error is always a
// pipe. The child starts with SIGPIPE and SIGXFSZ at their default
// actions, as it would from a shell, whatever the test runner has set, and
// under the resource limits the test asks for.
//
// Every child lives under one hang limit, kHangLimit, counted from its
// start: no wait of the runner goes past it, and a child still running then
// is killed, so a program that hangs makes its test fail rather than block
// it. The limit is a guard, far beyond what any run needs, even sanitized
// on a busy machine; no test measures how fast anything is.
#ifndef LEXER_TESTS_SUPPORT_CHILD_PROCESS_H
#define LEXER_TESTS_SUPPORT_CHILD_PROCESS_H

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testSupport {

using Clock = std::chrono::steady_clock;

// Set once, in tests/CMakeLists.txt, which also derives CTest's TIMEOUT for
// every process-level test from it.
inline constexpr std::chrono::seconds kHangLimit{LEXER_TEST_HANG_LIMIT_SECONDS};

// The program under test.
inline const std::string kProgram = LEXER_TEST_PROGRAM;

// The helper that starts it under resource limits (run_with_limits.cpp).
inline const std::string kLimitsRunner = LEXER_TEST_LIMITS_RUNNER;

// Everything a run writes before it reads its first input line: the
// analysis of the sample program and the input prompt, byte for byte.
const std::string& beforeInput();

enum class standardInput {
  pipe,       // written by the test with writeInput() or feed()
  file,       // a file holding SpawnOptions::inputBytes
  closed,     // file descriptor 0 closed, as with <&-
  directory,  // the directory "/", as with < /: every read fails
  // The slave side of a pseudo-terminal (no echo, no line editing, not the
  // child's controlling terminal), typed into with writeInput();
  // closeInput() closes the master side, as when a terminal goes away:
  // the child's reads then fail with EIO.
  terminal,
};

// A resource limit (RLIMIT_AS, RLIMIT_FSIZE, ...) set as both the soft and
// the hard limit in the child before the program starts.
struct resourceLimit {
  int resource;
  rlim_t value;
};

enum class standardOutput {
  pipe,        // read by the test as it comes
  file,        // a file, read once the child has ended
  closed,      // file descriptor 1 closed, as with >&-
  deviceFull,  // /dev/full: every write fails with "no space left"
  brokenPipe,  // a pipe whose read end is closed before the child starts
};

// The program runs without arguments, in this process's environment.
struct SpawnOptions {
  standardInput input = standardInput::pipe;
  std::string inputBytes;  // for standardInput::file
  standardOutput output = standardOutput::pipe;
  // For standardOutput::pipe: the capacity to give the pipe, where the
  // system lets a pipe be resized (Linux); 0 keeps the default.
  std::size_t outputPipeSize = 0;
  std::vector<resourceLimit> limits;
};

// How the test reads the output pipe while feed() writes the input.
struct FeedOptions {
  std::size_t chunk = 4096;      // bytes of input per write
  std::size_t readSize = 65536;  // bytes of output per read
};

// What feed() saw of the program while it ran.
struct FeedReport {
  // Times the program was seen blocked in a write to standard output,
  // waiting for the reader (0 where the system does not show it).
  std::size_t writesSeenWaiting = 0;
};

class ChildProcess {
 public:
  // Starts the program. Throws std::runtime_error when it cannot be started.
  explicit ChildProcess(const SpawnOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes all of text to the input pipe, reading output meanwhile so that
  // neither side can block the other. Returns false when the pipe is gone
  // (the child closed it or exited) or the hang limit has passed.
  bool writeInput(std::string_view text);
  void closeInput();

  // Writes all of input to the input pipe, `chunk` bytes at a time, while
  // reading output `readSize` bytes at a time, then closes the input and
  // reads standard output to its end. Once all input is sent, the first
  // few times it is about to read, the reader first waits until it sees the
  // program blocked in a write to standard output (where the system shows
  // that, see canSeeBlockedRead()) and counts the sightings.
  FeedReport feed(std::string_view input, const FeedOptions& options);

  // Collects standard output until it holds `expected`, or until what has
  // arrived can no longer become it (a byte differs, or more has arrived),
  // or end of output, or the child is seen waiting for input with the rest
  // still missing, or the hang limit. Returns what arrived.
  std::string readExpected(std::string_view expected);

  // Collects standard output up to its end. Returns nothing when the hang
  // limit passes first.
  std::optional<std::string> readToEnd();

  // Whatever standard output has arrived and not yet been taken, without
  // waiting for more.
  std::string outputSoFar();

  // Waits until the child is blocked reading standard input, with nothing
  // left in the input pipe: it has taken everything written to it, done all
  // it does with that, and waits for more. A terminal shows no count of
  // what waits in it, and typed bytes reach it a little later than they
  // are written; there the child must also have read, since the last
  // successful wait, as many bytes as were typed since (so wait once
  // before typing, to set that mark). What it has written by then is
  // in the output pipe, so outputSoFar() then shows whether it answered.
  // Fails when the child exits, or when the hang limit passes first.
  ::testing::AssertionResult waitUntilBlockedReadingInput();

  // Whether waitUntilBlockedReadingInput() can see where the child waits
  // (it reads /proc/<pid>/stat and /proc/<pid>/syscall, which Linux has).
  static bool canSeeBlockedRead();

  // Whether this system can make a pseudo-terminal for standardInput::
  // terminal (a chroot without /dev/pts mounted cannot).
  static bool canMakeTerminal();

  // Everything the child has written to standard error so far, after
  // draining what is still in the pipe without waiting for more.
  std::string errorOutput();

  // True when the child has not exited yet.
  bool running();

  // Waits for the child to exit and returns its raw wait status; returns
  // nothing when the hang limit passes first (the child is then killed).
  std::optional<int> waitForExit();

  // For standardInput::file: how many bytes of the file the child has read.
  std::size_t inputRead() const;

  // For standardOutput::file: the whole file. Call after waitForExit().
  std::string outputFile() const;

  pid_t pid() const { return pid_; }

 private:
  // Waits until `end` at the most for output on either pipe, or for room
  // in the input pipe when `input` has bytes left; reads at most `readSize`
  // bytes of standard output, writes at most `chunk` bytes of input and
  // drops them from `input`. Returns false once both output pipes have
  // ended.
  bool pump(Clock::time_point end, std::size_t readSize = 65536,
            std::string_view* input = nullptr, std::size_t chunk = 0);
  std::string takeOutput();
  // Reads what both pipes hold now, without waiting for more.
  void drainNow();
  // The child is blocked reading standard input, with the input pipe empty.
  bool waitsForInput();
  void reap(int options);
  void kill();

  Clock::time_point deadline_;
  pid_t pid_ = -1;
  std::optional<int> waitStatus_;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
  int inputFileFd_ = -1;   // the parent's descriptor of the input file
  bool terminal_ = false;  // standard input is a pseudo-terminal
  // Bytes typed into the terminal since the last successful wait, and the
  // child's count of bytes read (/proc/<pid>/io) at that wait; -1 before.
  std::size_t typedSinceWait_ = 0;
  long long bytesReadAtWait_ = -1;
  std::string outputPath_;
  std::string stdout_;
  std::string stderr_;
};

// How a run of the program ended, and what it wrote.
struct runResult {
  bool finished = false;  // false: still running at the hang limit, killed
  bool exited = false;    // ended by exit, not by a signal
  int exitStatus = -1;
  int signal = 0;
  std::string output;         // standard output, when it could be written
  std::string errors;         // standard error
  std::size_t inputRead = 0;  // bytes of the input file the program read
};

// Runs the program to its end with `input` as its whole standard input, a
// file, so that end of input comes right after the last byte.
runResult runProgram(const std::string& input,
                     standardOutput output = standardOutput::file);

// The same with standard input closed.
runResult runProgramWithoutInput();

// Runs the program to its end as `options` say, with `input` as its whole
// standard input when that is a file, and collects how it ended.
runResult runProgram(const SpawnOptions& options);

// The same with both standard streams on pipes, as in `producer | lexer |
// consumer`: see ChildProcess::feed(). `outputPipeSize` as in SpawnOptions.
runResult runProgramThroughPipes(const std::string& input,
                                 const FeedOptions& options,
                                 std::size_t outputPipeSize = 0,
                                 FeedReport* report = nullptr);

// Whether the run ended by itself, with exit status `status`; the message
// says how it ended otherwise.
::testing::AssertionResult exitedWith(const runResult& result, int status);

// Describes a wait status for a failure message: "exited with status N" or
// "killed by signal N".
std::string describeStatus(int waitStatus);

// Names the first byte at which two texts differ, with its line number, for
// failure messages about long transcripts.
std::string firstDifference(std::string_view actual, std::string_view expected);

}  // namespace testSupport

#endif  // LEXER_TESTS_SUPPORT_CHILD_PROCESS_H
