// SPDX-License-Identifier: MIT
// child_process.cpp - see child_process.h.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/support/read_file.h"

extern char** environ;

namespace testSupport {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Milliseconds left until `end`, rounded up so that a wait never ends
// before its deadline; 0 once it has passed.
int millisecondsUntil(Clock::time_point end) {
  const auto left = end - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// A short pause between two looks at a child's state, bounded by the
// caller's deadline; what is waited for is a state, never a time.
void pauseBetweenLooks() { ::poll(nullptr, 0, 1); }

// Owns a posix_spawn_file_actions_t for the length of one spawn.
class FileActions {
 public:
  FileActions() {
    errno = posix_spawn_file_actions_init(&actions_);
    if (errno != 0) fail("posix_spawn_file_actions_init");
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  void dup2(int from, int to) {
    errno = posix_spawn_file_actions_adddup2(&actions_, from, to);
    if (errno != 0) fail("posix_spawn_file_actions_adddup2");
  }
  void open(int fd, const char* path, int flags) {
    errno = posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0600);
    if (errno != 0) fail("posix_spawn_file_actions_addopen");
  }
  void close(int fd) {
    errno = posix_spawn_file_actions_addclose(&actions_, fd);
    if (errno != 0) fail("posix_spawn_file_actions_addclose");
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The child starts with SIGPIPE and SIGXFSZ at their default actions and
// no signal blocked, whatever this process has set, as a shell would start
// it.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    errno = posix_spawnattr_init(&attributes_);
    if (errno != 0) fail("posix_spawnattr_init");
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &none);
    errno = posix_spawnattr_setflags(
        &attributes_,
        static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    if (errno != 0) fail("posix_spawnattr_setflags");
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Both ends are close-on-exec: the child gets only the copies that the
// file actions put on descriptors 0, 1 and 2.
// (pipe and fcntl rather than pipe2, which not every POSIX system has.)
void makePipe(int (&fds)[2]) {
  if (::pipe(fds) != 0) fail("pipe");
  for (const int fd : fds) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl FD_CLOEXEC");
  }
}

// The process id and a random number (under node every process has the
// same id) tell apart the files of tests that run at the same time.
std::string tempPath(const char* role) {
  static int counter = 0;
  static const unsigned salt = std::random_device{}();
  return ::testing::TempDir() + "lexer_child_" + std::to_string(::getpid()) +
         "_" + std::to_string(salt) + "_" + std::to_string(++counter) + "_" +
         role;
}

// Bytes waiting in a pipe, through either of its ends; -1 when unknown.
int bytesInPipe(int fd) {
  int count = 0;
  return fd >= 0 && ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// Where a child waits, from /proc/<pid>/stat and /proc/<pid>/syscall: its
// scheduler state ('S' while it sleeps in a call), and the number and
// first argument of the system call it sleeps in.
struct waitingPlace {
  char state = '?';
  long call = -1;
  long firstArgument = -1;
};

std::optional<waitingPlace> lookAt(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream statFile(base + "/stat");
  std::string stat;
  if (!std::getline(statFile, stat)) return std::nullopt;
  waitingPlace place;
  // "pid (name) S ...": the name may hold blanks and parentheses.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size())
    return std::nullopt;
  place.state = stat[close + 2];
  std::ifstream syscallFile(base + "/syscall");
  std::string call;
  std::string argument;
  if (!(syscallFile >> call)) return std::nullopt;
  // "running" while it runs, "-1 ..." outside any call.
  if (call.empty() || call[0] < '0' || call[0] > '9') return place;
  place.call = std::stol(call);
  if (syscallFile >> argument)
    place.firstArgument = std::stol(argument, nullptr, 16);
  return place;
}

// The bytes a process has taken with its reads ("rchar" of /proc/<pid>/io);
// -1 when unknown.
long long bytesReadBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

#if defined(__linux__)
bool sleepsReading(const waitingPlace& place, long fd) {
  return place.state == 'S' && place.call == SYS_read &&
         place.firstArgument == fd;
}

bool sleepsWriting(const waitingPlace& place, long fd) {
  return place.state == 'S' &&
         (place.call == SYS_write || place.call == SYS_writev) &&
         place.firstArgument == fd;
}
#else
bool sleepsReading(const waitingPlace&, long) { return false; }
bool sleepsWriting(const waitingPlace&, long) { return false; }
#endif

}  // namespace

const std::string& beforeInput() {
  static const std::string text =
      readFile(std::string(LEXER_TEST_DATA_DIR) + "/sample_analysis.out");
  return text;
}

ChildProcess::ChildProcess(const SpawnOptions& options) {
  // A write to the pipe of a child that has exited must fail with EPIPE
  // rather than end the test run.
  ::signal(SIGPIPE, SIG_IGN);

  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  FileActions actions;

  switch (options.input) {
    case standardInput::pipe:
      makePipe(inPipe);
      actions.dup2(inPipe[0], STDIN_FILENO);
      break;
    case standardInput::file: {
      // Opened here, not in the child, so that both share the offset; the
      // name is gone at once, the open descriptors keep the file.
      const std::string path = tempPath("stdin");
      {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(options.inputBytes.data(),
                   static_cast<std::streamsize>(options.inputBytes.size()));
        if (!file) throw std::runtime_error("cannot write " + path);
      }
      inputFileFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      std::remove(path.c_str());
      if (inputFileFd_ < 0) fail("cannot open " + path);
      actions.dup2(inputFileFd_, STDIN_FILENO);
      break;
    }
    case standardInput::closed: actions.close(STDIN_FILENO); break;
    case standardInput::directory:
      actions.open(STDIN_FILENO, "/", O_RDONLY);
      break;
    case standardInput::terminal: {
      inPipe[1] = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (inPipe[1] < 0) fail("posix_openpt");
      ::fcntl(inPipe[1], F_SETFD, FD_CLOEXEC);
      if (::grantpt(inPipe[1]) != 0 || ::unlockpt(inPipe[1]) != 0) {
        fail("grantpt");
      }
      const char* const slave = ::ptsname(inPipe[1]);
      if (slave == nullptr) fail("ptsname");
      inPipe[0] = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (inPipe[0] < 0) fail(std::string("cannot open ") + slave);
      // Bytes pass as they are typed, one read takes what has arrived, and
      // nothing is echoed back.
      termios modes{};
      if (::tcgetattr(inPipe[0], &modes) != 0) fail("tcgetattr");
      modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
      modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
      modes.c_cc[VMIN] = 1;
      modes.c_cc[VTIME] = 0;
      if (::tcsetattr(inPipe[0], TCSANOW, &modes) != 0) fail("tcsetattr");
      actions.dup2(inPipe[0], STDIN_FILENO);
      terminal_ = true;
      break;
    }
  }

  switch (options.output) {
    case standardOutput::pipe: makePipe(outPipe);
#ifdef F_SETPIPE_SZ
      if (options.outputPipeSize != 0 &&
          ::fcntl(outPipe[0], F_SETPIPE_SZ,
                  static_cast<int>(options.outputPipeSize)) < 0) {
        fail("F_SETPIPE_SZ");
      }
#endif
      actions.dup2(outPipe[1], STDOUT_FILENO);
      break;
    case standardOutput::file:
      outputPath_ = tempPath("stdout");
      actions.open(STDOUT_FILENO, outputPath_.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC);
      break;
    case standardOutput::closed: actions.close(STDOUT_FILENO); break;
    case standardOutput::deviceFull:
      actions.open(STDOUT_FILENO, "/dev/full", O_WRONLY);
      break;
    case standardOutput::brokenPipe:
      makePipe(outPipe);
      closeFd(outPipe[0]);  // the reader is gone before the first write
      actions.dup2(outPipe[1], STDOUT_FILENO);
      break;
  }
  makePipe(errPipe);
  actions.dup2(errPipe[1], STDERR_FILENO);

  // Under limits, the runner sets them and then becomes the program.
  std::vector<std::string> arguments;
  if (!options.limits.empty()) {
    arguments.push_back(kLimitsRunner);
    for (const resourceLimit& limit : options.limits) {
      arguments.push_back(std::to_string(limit.resource));
      arguments.push_back(std::to_string(limit.value));
    }
    arguments.push_back("--");
  }
  arguments.push_back(kProgram);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const SpawnAttributes attributes;
  const int error = ::posix_spawn(&pid_, argv[0], actions.get(),
                                  attributes.get(), argv.data(), environ);
  deadline_ = Clock::now() + kHangLimit;
  closeFd(inPipe[0]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  stdinFd_ = inPipe[1];
  stdoutFd_ = outPipe[0];
  stderrFd_ = errPipe[0];
  if (error != 0) {
    pid_ = -1;
    closeFd(stdinFd_);
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
    closeFd(inputFileFd_);
    errno = error;
    fail("cannot start " + kProgram);
  }
  // Writes must never block the test: a full pipe is waited on with poll
  // and the deadline instead.
  if (stdinFd_ >= 0) {
    ::fcntl(stdinFd_, F_SETFL, ::fcntl(stdinFd_, F_GETFL) | O_NONBLOCK);
  }
}

ChildProcess::~ChildProcess() {
  closeFd(stdinFd_);
  if (pid_ > 0 && !waitStatus_) {
    reap(WNOHANG);
    if (!waitStatus_) kill();
  }
  closeFd(stdoutFd_);
  closeFd(stderrFd_);
  closeFd(inputFileFd_);
  if (!outputPath_.empty()) std::remove(outputPath_.c_str());
}

void ChildProcess::kill() {
  if (pid_ <= 0 || waitStatus_) return;
  ::kill(pid_, SIGKILL);
  reap(0);
}

bool ChildProcess::writeInput(std::string_view text) {
  if (terminal_) typedSinceWait_ += text.size();
  while (!text.empty()) {
    if (stdinFd_ < 0 || Clock::now() >= deadline_) return false;
    pump(deadline_, 65536, &text, text.size());
  }
  return true;
}

void ChildProcess::closeInput() { closeFd(stdinFd_); }

bool ChildProcess::pump(Clock::time_point end, std::size_t readSize,
                        std::string_view* input, std::size_t chunk) {
  for (;;) {
    pollfd fds[3];
    nfds_t count = 0;
    if (stdoutFd_ >= 0) fds[count++] = pollfd{stdoutFd_, POLLIN, 0};
    if (stderrFd_ >= 0) fds[count++] = pollfd{stderrFd_, POLLIN, 0};
    const bool feeding = input != nullptr && !input->empty() && stdinFd_ >= 0;
    if (feeding) fds[count++] = pollfd{stdinFd_, POLLOUT, 0};
    if (count == 0) return false;
    const int ready = ::poll(fds, count, millisecondsUntil(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fail("poll");
    if (ready == 0) return true;  // the wait is over, nothing came
    for (nfds_t k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == stdinFd_) {
        const ssize_t put =
            ::write(stdinFd_, input->data(), std::min(chunk, input->size()));
        if (put > 0) {
          input->remove_prefix(static_cast<std::size_t>(put));
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
          closeFd(stdinFd_);  // EPIPE: the child is gone
        }
        continue;
      }
      const bool isOutput = fds[k].fd == stdoutFd_;
      int& fd = isOutput ? stdoutFd_ : stderrFd_;
      std::string& sink = isOutput ? stdout_ : stderr_;
      char piece[65536];
      const std::size_t size =
          isOutput ? std::min(readSize, sizeof piece) : sizeof piece;
      const ssize_t n = ::read(fd, piece, size);
      if (n > 0) {
        sink.append(piece, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        closeFd(fd);  // end of output
      }
    }
    return true;  // something happened; the caller decides what next
  }
}

FeedReport ChildProcess::feed(std::string_view input,
                              const FeedOptions& options) {
  FeedReport report;
  // Each sighting costs a few looks at /proc; a handful of them shows that
  // the writes wait on the reader.
  constexpr std::size_t kSightings = 8;
  while (stdoutFd_ >= 0 && Clock::now() < deadline_) {
    if (input.empty()) closeInput();
    if (stdinFd_ < 0 && report.writesSeenWaiting < kSightings) {
      // All input is sent. Before reading on, wait until the program is
      // blocked in a write to standard output, which it must come to while
      // nobody reads, or has ended.
      while (Clock::now() < deadline_ && running()) {
        const std::optional<waitingPlace> place = lookAt(pid_);
        if (place && sleepsWriting(*place, STDOUT_FILENO)) {
          ++report.writesSeenWaiting;
          break;
        }
        pauseBetweenLooks();
      }
    }
    pump(deadline_, options.readSize, &input, options.chunk);
  }
  closeInput();
  return report;
}

std::string ChildProcess::takeOutput() {
  std::string taken;
  taken.swap(stdout_);
  return taken;
}

bool ChildProcess::waitsForInput() {
  if (!canSeeBlockedRead() || !running()) return false;
  if (stdinFd_ >= 0 && bytesInPipe(stdinFd_) != 0) return false;
  const std::optional<waitingPlace> place = lookAt(pid_);
  return place && sleepsReading(*place, STDIN_FILENO);
}

std::string ChildProcess::readExpected(std::string_view expected) {
  for (;;) {
    const bool couldStillMatch = stdout_.size() < expected.size() &&
                                 expected.substr(0, stdout_.size()) == stdout_;
    if (!couldStillMatch || stdoutFd_ < 0 || Clock::now() >= deadline_) break;
    const std::size_t before = stdout_.size();
    // Woken now and then to look whether the child waits for input: then
    // nothing more comes until it gets some, and what it wrote before it
    // began to wait is in the pipe.
    pump(std::min(deadline_, Clock::now() + std::chrono::milliseconds(10)));
    if (stdout_.size() == before && waitsForInput()) {
      drainNow();
      if (stdout_.size() == before) break;
    }
  }
  return takeOutput();
}

std::optional<std::string> ChildProcess::readToEnd() {
  while (stdoutFd_ >= 0) {
    if (Clock::now() >= deadline_) return std::nullopt;
    pump(deadline_);
  }
  return takeOutput();
}

void ChildProcess::drainNow() {
  for (;;) {
    const std::size_t before = stdout_.size() + stderr_.size();
    const int openBefore = (stdoutFd_ >= 0) + (stderrFd_ >= 0);
    if (openBefore == 0) return;
    pump(Clock::now());
    const int openAfter = (stdoutFd_ >= 0) + (stderrFd_ >= 0);
    if (stdout_.size() + stderr_.size() == before && openAfter == openBefore)
      return;
  }
}

std::string ChildProcess::outputSoFar() {
  drainNow();
  return takeOutput();
}

bool ChildProcess::canMakeTerminal() {
  static const bool possible = [] {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return false;
    const bool usable = ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
                        ::ptsname(master) != nullptr;
    ::close(master);
    return usable;
  }();
  return possible;
}

bool ChildProcess::canSeeBlockedRead() {
#if defined(__linux__)
  static const bool visible = lookAt(::getpid()).has_value();
  return visible;
#else
  return false;
#endif
}

::testing::AssertionResult ChildProcess::waitUntilBlockedReadingInput() {
  if (!canSeeBlockedRead()) {
    return ::testing::AssertionFailure()
           << "this system does not show where a process waits";
  }
  while (Clock::now() < deadline_) {
    // Output keeps flowing, so that a child with more to write than the
    // pipe holds can get to its next read.
    const std::size_t arrived = stdout_.size();
    pump(Clock::now());
    if (!running()) {
      return ::testing::AssertionFailure()
             << "the program " << describeStatus(*waitStatus_)
             << " instead of waiting for input";
    }
    if (stdout_.size() == arrived && waitsForInput()) {
      const long long bytesRead = terminal_ ? bytesReadBy(pid_) : -1;
      const bool tookTyping =
          !terminal_ || bytesReadAtWait_ < 0 ||
          bytesRead >=
              bytesReadAtWait_ + static_cast<long long>(typedSinceWait_);
      if (tookTyping) {
        bytesReadAtWait_ = bytesRead;
        typedSinceWait_ = 0;
        return ::testing::AssertionSuccess();
      }
    }
    pauseBetweenLooks();
  }
  kill();
  return ::testing::AssertionFailure()
         << "the program was not seen waiting for input within "
         << kHangLimit.count() << " s";
}

std::string ChildProcess::errorOutput() {
  drainNow();
  return stderr_;
}

void ChildProcess::reap(int options) {
  if (pid_ <= 0 || waitStatus_) return;
  int status = 0;
  pid_t result = -1;
  do {
    result = ::waitpid(pid_, &status, options);
  } while (result < 0 && errno == EINTR);
  if (result == pid_) waitStatus_ = status;
}

bool ChildProcess::running() {
  reap(WNOHANG);
  return !waitStatus_;
}

std::optional<int> ChildProcess::waitForExit() {
  while (running()) {
    if (Clock::now() >= deadline_) {
      kill();
      return std::nullopt;
    }
    // Pipes keep being drained, so that the child never waits on them;
    // once both have ended this is a pause between looks.
    if (!pump(
            std::min(deadline_, Clock::now() + std::chrono::milliseconds(5)))) {
      pauseBetweenLooks();
    }
  }
  return waitStatus_;
}

std::size_t ChildProcess::inputRead() const {
  if (inputFileFd_ < 0) return 0;
  const off_t offset = ::lseek(inputFileFd_, 0, SEEK_CUR);
  return offset < 0 ? 0 : static_cast<std::size_t>(offset);
}

std::string ChildProcess::outputFile() const { return readFile(outputPath_); }

#ifndef __EMSCRIPTEN__

namespace {

runResult finish(ChildProcess& child, standardOutput output) {
  runResult result;
  std::optional<std::string> piped;
  if (output == standardOutput::pipe) piped = child.readToEnd();
  const std::optional<int> status = child.waitForExit();
  if (status) {
    result.finished = true;
    result.exited = WIFEXITED(*status);
    result.exitStatus = result.exited ? WEXITSTATUS(*status) : -1;
    result.signal = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
  }
  if (output == standardOutput::file) result.output = child.outputFile();
  if (piped) result.output = *piped;
  result.errors = child.errorOutput();
  result.inputRead = child.inputRead();
  return result;
}

}  // namespace

runResult runProgram(const std::string& input, standardOutput output) {
  SpawnOptions options;
  options.input = standardInput::file;
  options.inputBytes = input;
  options.output = output;
  ChildProcess child(options);
  return finish(child, output);
}

runResult runProgram(const SpawnOptions& options) {
  ChildProcess child(options);
  return finish(child, options.output);
}

runResult runProgramWithoutInput() {
  SpawnOptions options;
  options.input = standardInput::closed;
  options.output = standardOutput::file;
  ChildProcess child(options);
  return finish(child, options.output);
}

runResult runProgramThroughPipes(const std::string& input,
                                 const FeedOptions& feedOptions,
                                 std::size_t outputPipeSize,
                                 FeedReport* report) {
  SpawnOptions options;
  options.outputPipeSize = outputPipeSize;
  ChildProcess child(options);
  const FeedReport seen = child.feed(input, feedOptions);
  if (report != nullptr) *report = seen;
  return finish(child, standardOutput::pipe);
}

#else

// Under node (a WebAssembly build) nothing can start a process but node
// itself: each run is one call of child_process.spawnSync, which starts
// the program under node with standard input and output on descriptors
// node opens (a file, "/", /dev/full, a FIFO whose reader has gone) or on
// pipes it writes and reads whole, and standard error on a file. A closed
// stream is closed by a shell that then becomes node. A run that asks for
// what only the POSIX runner can give (resource limits, a pseudo-terminal,
// input written step by step) throws.
}  // namespace testSupport

#include <emscripten.h>

// Input: 0 a file, 1 closed, 2 the directory "/", 3 a pipe fed the file's
// bytes. Output: 0 a file, 1 closed, 2 /dev/full, 3 a pipe with no reader,
// 4 a pipe read whole into the file. Returns the exit status, 128 + the
// signal for a run a signal ended, or -1 for one still running at the hang
// limit; *readBytes is how much of an input file the program read.
// clang-format off
EM_JS(int, lexerTestRunUnderNode,
      (const char* program, int input, const char* inputPath, int output,
       const char* outputPath, const char* errorPath, int hangLimitSeconds,
       double* readBytes),
{
  const childProcess = require('child_process');
  const fs = require('fs');
  const os = require('os');
  const inPath = UTF8ToString(inputPath);
  const outPath = UTF8ToString(outputPath);
  const opened = [];
  const open = (path, flags) => {
    const fd = fs.openSync(path, flags);
    opened.push(fd);
    return fd;
  };
  const redirections = [];
  const stdio = [];
  let feed;
  let inputFd = -1;
  if (input === 0) {
    inputFd = open(inPath, 'r');
    stdio.push(inputFd);
  } else if (input === 1) {
    stdio.push('ignore');
    redirections.push('<&-');
  } else if (input === 2) {
    stdio.push(open('/', 'r'));
  } else {
    stdio.push('pipe');
    feed = fs.readFileSync(inPath);
  }
  if (output === 0) {
    stdio.push(open(outPath, 'w'));
  } else if (output === 1) {
    stdio.push('ignore');
    redirections.push('>&-');
  } else if (output === 2) {
    stdio.push(open('/dev/full', 'w'));
  } else if (output === 3) {
    // A FIFO opened for reading and writing, then for writing, then its
    // reading end closed: the program gets a pipe whose reader has gone.
    const fifo = outPath + '.fifo';
    childProcess.execFileSync('mkfifo', [fifo]);
    const both = fs.openSync(fifo, 'r+');
    stdio.push(open(fifo, 'w'));
    fs.closeSync(both);
    fs.unlinkSync(fifo);
  } else {
    stdio.push('pipe');
  }
  stdio.push(open(UTF8ToString(errorPath), 'w'));
  let command = process.execPath;
  let args = [UTF8ToString(program)];
  if (redirections.length > 0) {
    args = ['-c', 'exec "$0" "$1" ' + redirections.join(' '), command, args[0]];
    command = '/bin/sh';
  }
  const run = childProcess.spawnSync(command, args, {
    stdio: stdio, input: feed, maxBuffer: 1 << 30,
    timeout: hangLimitSeconds * 1000, killSignal: 'SIGKILL'});
  if (output === 4 && run.stdout) fs.writeFileSync(outPath, run.stdout);
  let unread = 0;
  if (inputFd >= 0) {
    const rest = Buffer.alloc(1 << 16);
    for (let n; (n = fs.readSync(inputFd, rest, 0, rest.length, null)) > 0;) {
      unread += n;
    }
    HEAPF64[readBytes >> 3] = fs.fstatSync(inputFd).size - unread;
  }
  opened.forEach((fd) => fs.closeSync(fd));
  if (run.error && run.error.code === 'ETIMEDOUT') return -1;
  if (run.error) throw run.error;
  if (run.signal) return 128 + os.constants.signals[run.signal];
  return run.status;
});
// clang-format on

namespace testSupport {
namespace {

runResult runUnderNode(const SpawnOptions& options, bool throughPipes) {
  if (!options.limits.empty() || options.input == standardInput::terminal ||
      (options.input == standardInput::pipe && !throughPipes)) {
    throw std::runtime_error(
        "under node a run can have no resource limits, no terminal and no "
        "input written step by step");
  }
  const std::string inputPath = tempPath("stdin");
  const std::string outputPath = tempPath("stdout");
  const std::string errorPath = tempPath("stderr");
  {
    std::ofstream file(inputPath, std::ios::binary | std::ios::trunc);
    file.write(options.inputBytes.data(),
               static_cast<std::streamsize>(options.inputBytes.size()));
    if (!file) throw std::runtime_error("cannot write " + inputPath);
  }
  int input = 0;
  switch (options.input) {
    case standardInput::file: input = 0; break;
    case standardInput::closed: input = 1; break;
    case standardInput::directory: input = 2; break;
    case standardInput::pipe:
    case standardInput::terminal: input = 3; break;
  }
  int output = 0;
  switch (options.output) {
    case standardOutput::file: output = 0; break;
    case standardOutput::closed: output = 1; break;
    case standardOutput::deviceFull: output = 2; break;
    case standardOutput::brokenPipe: output = 3; break;
    case standardOutput::pipe: output = 4; break;
  }
  double readBytes = 0;
  const int status = lexerTestRunUnderNode(
      kProgram.c_str(), input, inputPath.c_str(), output, outputPath.c_str(),
      errorPath.c_str(), static_cast<int>(kHangLimit.count()), &readBytes);
  runResult result;
  result.finished = status >= 0;
  result.exited = status >= 0 && status < 128;
  result.exitStatus = result.exited ? status : -1;
  result.signal = status >= 128 ? status - 128 : 0;
  if (output == 0 || output == 4) result.output = readFile(outputPath);
  result.errors = readFile(errorPath);
  result.inputRead = static_cast<std::size_t>(readBytes);
  for (const std::string& path : {inputPath, outputPath, errorPath}) {
    std::remove(path.c_str());
  }
  return result;
}

}  // namespace

runResult runProgram(const std::string& input, standardOutput output) {
  SpawnOptions options;
  options.input = standardInput::file;
  options.inputBytes = input;
  options.output = output;
  return runUnderNode(options, false);
}

runResult runProgram(const SpawnOptions& options) {
  return runUnderNode(options, false);
}

runResult runProgramWithoutInput() {
  SpawnOptions options;
  options.input = standardInput::closed;
  options.output = standardOutput::file;
  return runUnderNode(options, false);
}

runResult runProgramThroughPipes(const std::string& input, const FeedOptions&,
                                 std::size_t, FeedReport* report) {
  SpawnOptions options;
  options.input = standardInput::pipe;
  options.inputBytes = input;
  options.output = standardOutput::pipe;
  if (report != nullptr) *report = FeedReport{};
  return runUnderNode(options, true);
}

#endif

::testing::AssertionResult exitedWith(const runResult& result, int status) {
  if (!result.finished) {
    return ::testing::AssertionFailure()
           << "the program was still running after " << kHangLimit.count()
           << " s and was killed";
  }
  if (!result.exited) {
    return ::testing::AssertionFailure()
           << "the program was killed by signal " << result.signal;
  }
  if (result.exitStatus != status) {
    return ::testing::AssertionFailure()
           << "the program exited with status " << result.exitStatus << ", not "
           << status;
  }
  return ::testing::AssertionSuccess();
}

std::string describeStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
  }
  if (WIFSIGNALED(waitStatus)) {
    return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  }
  return "ended with wait status " + std::to_string(waitStatus);
}

std::string firstDifference(std::string_view actual,
                            std::string_view expected) {
  const auto mismatch = std::mismatch(actual.begin(), actual.end(),
                                      expected.begin(), expected.end());
  const auto offset = static_cast<std::size_t>(mismatch.first - actual.begin());
  if (offset == actual.size() && offset == expected.size()) return "none";
  const auto line = 1 + std::count(actual.begin(), mismatch.first, '\n');
  std::ostringstream out;
  out << "first difference at byte " << offset << " (line " << line << ")";
  if (offset == actual.size()) out << ": output ends there";
  if (offset == expected.size()) out << ": output goes on past the end";
  return out.str();
}

}  // namespace testSupport
