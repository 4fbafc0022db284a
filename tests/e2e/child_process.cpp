// child_process.cpp - see child_process.h.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// Starts a program with its standard streams redirected, then talks to it while bounding each wait
// on its pipes with a deadline. The constructor makes the pipes and spawns; writeInput feeds the
// child, and the reading methods loop over pump, which fills the shared stdout_ and stderr_
// buffers. A descriptor of -1 means closed or ended throughout, and the loops rely on that to
// stop. An exit status is collected once by reap and then kept in waitStatus_. Read the output
// before waiting for the exit, since waitForExit does not empty the pipes.
extern char** environ;

namespace e2e {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Resetting to -1 makes a second call harmless, so the destructor can close descriptors that were
// already closed earlier.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Milliseconds left until `end`, rounded up so that a wait never ends
// before its deadline; 0 once it has passed.
int millisecondsUntil(Clock::time_point end) {
  // With 0.2 ms left this gives 1, not 0; a zero timeout would make poll return at once and the
  // callers spin until the deadline.
  const auto left = end - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms =
      std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // The cap keeps the cast to int in range for very long waits.
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// A NULL-terminated array of pointers into `strings`, for argv and envp.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  // The pointers aim into the strings' own buffers, so the vector passed in must outlive the
  // result and must not change afterwards.
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Owns a posix_spawn_file_actions_t for the length of one spawn.
class FileActions {
 public:
  FileActions() {
    if (posix_spawn_file_actions_init(&actions_) != 0) {
      fail("posix_spawn_file_actions_init");
    }
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  void dup2(int from, int to) {
    // The posix_spawn family returns its error number instead of setting errno, so it is stored
    // there for fail to describe.
    errno = posix_spawn_file_actions_adddup2(&actions_, from, to);
    if (errno != 0) fail("posix_spawn_file_actions_adddup2");
  }
  void open(int fd, const std::string& path) {
    errno = posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(),
                                             O_RDONLY, 0);
    if (errno != 0) fail("posix_spawn_file_actions_addopen");
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Both ends are close-on-exec: the child gets only the copies that the
// file actions put on descriptors 0, 1 and 2.
void makePipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program,
                           const SpawnOptions& options) {
  // A write to the pipe of a child that has exited must fail with EPIPE
  // rather than end the test run.
  ::signal(SIGPIPE, SIG_IGN);

  // Checked before any pipe exists, so that an unreadable file is named in the exception rather
  // than showing up as a failure to start the program.
  if (options.stdinFile && ::access(options.stdinFile->c_str(), R_OK) != 0) {
    fail("cannot read " + *options.stdinFile);
  }

  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (!options.stdinFile) makePipe(inPipe);
  makePipe(outPipe);
  makePipe(errPipe);

  FileActions actions;
  if (options.stdinFile) {
    actions.open(STDIN_FILENO, *options.stdinFile);
  } else {
    actions.dup2(inPipe[0], STDIN_FILENO);
  }
  actions.dup2(outPipe[1], STDOUT_FILENO);
  actions.dup2(errPipe[1], STDERR_FILENO);

  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), options.arguments.begin(),
                     options.arguments.end());
  std::vector<char*> argv = pointersTo(argvStrings);
  // Declared outside the branch because envp points into these strings until the spawn has
  // returned.
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  if (options.environment) {
    envStrings = *options.environment;
    envp = pointersTo(envStrings);
  }

  const int error = ::posix_spawn(&pid_, program.c_str(), actions.get(),
                                  nullptr, argv.data(),
                                  options.environment ? envp.data() : environ);
  // The parent must drop the child's ends. If it kept a write end of an output pipe, read would
  // never report the end of output; if it kept the read end of the input pipe, writes would not
  // fail with EPIPE.
  closeFd(inPipe[0]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  stdinFd_ = inPipe[1];
  stdoutFd_ = outPipe[0];
  stderrFd_ = errPipe[0];
  if (error != 0) {
    pid_ = -1;
    // The destructor does not run when a constructor throws, so the parent's ends are closed by
    // hand.
    closeFd(stdinFd_);
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
    // Set after the closes, which may overwrite errno.
    errno = error;
    fail("cannot start " + program);
  }
  // Writes must never block the test: a full pipe is waited on with poll
  // and a deadline instead.
  if (stdinFd_ >= 0) {
    ::fcntl(stdinFd_, F_SETFL, ::fcntl(stdinFd_, F_GETFL) | O_NONBLOCK);
  }
}

ChildProcess::~ChildProcess() {
  closeFd(stdinFd_);
  // The test for a positive pid matters: kill with -1 would signal every process the test may
  // signal.
  if (pid_ > 0 && !waitStatus_) {
    reap(WNOHANG);
    if (!waitStatus_) {
      ::kill(pid_, SIGKILL);
      // A blocking wait is acceptable here because SIGKILL cannot be caught or ignored.
      reap(0);
    }
  }
  closeFd(stdoutFd_);
  closeFd(stderrFd_);
}

// Also returns false when the pipe stays full until kStepDeadline, which covers the whole text and
// not each write.
bool ChildProcess::writeInput(std::string_view text) {
  const Clock::time_point end = Clock::now() + kStepDeadline;
  while (!text.empty()) {
    if (stdinFd_ < 0) return false;
    const ssize_t n = ::write(stdinFd_, text.data(), text.size());
    if (n > 0) {
      // A pipe may take only part of the text, so the rest goes round the loop again.
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd writable{stdinFd_, POLLOUT, 0};
      if (::poll(&writable, 1, millisecondsUntil(end)) == 0) return false;
      continue;
    }
    return false;  // EPIPE: the child is gone
  }
  return true;
}

void ChildProcess::closeInput() { closeFd(stdinFd_); }

// Both pipes are drained even if the caller wants only one, otherwise a child blocked on a full
// standard error pipe would never finish its standard output.
bool ChildProcess::pump(Clock::duration wait) {
  const Clock::time_point end = Clock::now() + wait;
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    if (stdoutFd_ >= 0) fds[count++] = pollfd{stdoutFd_, POLLIN, 0};
    if (stderrFd_ >= 0) fds[count++] = pollfd{stderrFd_, POLLIN, 0};
    if (count == 0) return false;
    const int ready = ::poll(fds, count, millisecondsUntil(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fail("poll");
    if (ready == 0) return true;  // the wait is over, nothing came
    for (nfds_t k = 0; k < count; ++k) {
      // Any event counts, not just POLLIN: a hangup must reach read, whose 0 marks the end.
      if (fds[k].revents == 0) continue;
      // A reference to the member, so that closeFd below records the end of that stream.
      int& fd = fds[k].fd == stdoutFd_ ? stdoutFd_ : stderrFd_;
      std::string& sink = fds[k].fd == stdoutFd_ ? stdout_ : stderr_;
      char chunk[4096];
      // One read per poll, since these descriptors are blocking and a second read could wait
      // without a deadline.
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) {
        sink.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        closeFd(fd);  // end of output
      }
    }
    return true;  // something happened; the caller decides what next
  }
}

std::string ChildProcess::takeOutput() {
  std::string taken;
  taken.swap(stdout_);
  return taken;
}

std::string ChildProcess::readExpected(std::string_view expected,
                                       Clock::duration deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  for (;;) {
    // For expected "ab", holding "a" goes on waiting, while "ax", "ab" and "abc" all stop the
    // loop.
    const bool couldStillMatch =
        stdout_.size() < expected.size() &&
        expected.substr(0, stdout_.size()) == stdout_;
    if (!couldStillMatch || stdoutFd_ < 0 || Clock::now() >= end) break;
    pump(end - Clock::now());
  }
  return takeOutput();
}

std::string ChildProcess::readFor(Clock::duration wait) {
  const Clock::time_point end = Clock::now() + wait;
  while (Clock::now() < end && pump(end - Clock::now())) {
  }
  return takeOutput();
}

// When the deadline passes, what has arrived stays in stdout_ for a later call to take.
std::optional<std::string> ChildProcess::readToEnd(Clock::duration deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (stdoutFd_ >= 0) {
    if (Clock::now() >= end) return std::nullopt;
    pump(end - Clock::now());
  }
  return takeOutput();
}

std::string ChildProcess::errorOutput() {
  while (stderrFd_ >= 0) {
    const std::size_t before = stderr_.size();
    const int fdBefore = stderrFd_;
    pump(Clock::duration::zero());
    // No new bytes and no closed descriptor means the pipe was empty, so the loop ends.
    if (stderr_.size() == before && stderrFd_ == fdBefore) break;
  }
  return stderr_;
}

void ChildProcess::reap(int options) {
  // A status can be collected only once, and the system may reuse the pid afterwards.
  if (pid_ <= 0 || waitStatus_) return;
  int status = 0;
  pid_t result = -1;
  do {
    result = ::waitpid(pid_, &status, options);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG, waitpid returns 0 for a child still running, which leaves waitStatus_ empty.
  if (result == pid_) waitStatus_ = status;
}

bool ChildProcess::running() {
  reap(WNOHANG);
  return !waitStatus_;
}

std::optional<int> ChildProcess::waitForExit(Clock::duration deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (running()) {
    if (Clock::now() >= end) return std::nullopt;
    ::poll(nullptr, 0, 5);  // a pause between checks, not a measurement
  }
  return waitStatus_;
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

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

std::string firstDifference(std::string_view actual,
                            std::string_view expected) {
  // Stops at the end of the shorter text, so a text that is a prefix of the other differs at its
  // own length.
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.begin(),
                    expected.end());
  const auto offset =
      static_cast<std::size_t>(mismatch.first - actual.begin());
  if (offset == actual.size() && offset == expected.size()) return "none";
  const auto line =
      1 + std::count(actual.begin(), mismatch.first, '\n');
  std::ostringstream out;
  out << "first difference at byte " << offset << " (line " << line << ")";
  if (offset == actual.size()) out << ": output ends there";
  if (offset == expected.size()) out << ": output goes on past the end";
  return out.str();
}

}  // namespace e2e
