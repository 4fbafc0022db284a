// child_run.cpp - fork and exec of the lexer program with redirected
// standard streams, and a guard against a child that never ends.
#include "tests/hostile/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace hostile {
namespace {

// Generous: the large inputs run under the sanitizers too.
constexpr std::chrono::seconds kHangGuard{600};

std::string tempPath(const char* role) {
  static int counter = 0;
  return testing::TempDir() + "lexer_hostile_" + std::to_string(getpid()) + "_" +
         std::to_string(++counter) + "_" + role;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)),
                     std::istreambuf_iterator<char>());
}

// In the child: puts `fd` on `target`, or closes `target` when fd < 0.
void redirect(int fd, int target) {
  if (fd < 0) {
    close(target);
  } else if (fd != target) {
    dup2(fd, target);
    close(fd);
  }
}

// Waits for the child until the deadline, killing it once the deadline has
// passed, and records how it ended.
void awaitChild(pid_t child, std::chrono::steady_clock::time_point deadline,
                runResult& result) {
  int status = 0;
  while (true) {
    if (waitpid(child, &status, WNOHANG) == child) {
      result.finished = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (result.finished) {
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
}

runResult run(const std::string* input, outputTarget target) {
  const std::string inputPath = tempPath("stdin");
  const std::string outputPath = tempPath("stdout");
  const std::string errorPath = tempPath("stderr");
  if (input != nullptr) writeFile(inputPath, *input);

  int pipeEnds[2] = {-1, -1};
  if (target == outputTarget::brokenPipe && pipe(pipeEnds) != 0) {
    throw std::runtime_error("pipe failed");
  }

  // Opened here rather than in the child, so that both share the file
  // offset: after the run it tells how much of its input the child read.
  const int inputFd = input != nullptr ? open(inputPath.c_str(), O_RDONLY) : -1;
  if (input != nullptr && inputFd < 0) throw std::runtime_error("cannot open " + inputPath);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The default disposition, whatever the test runner set, so that a
    // broken pipe acts on the program as it would in a shell.
    signal(SIGPIPE, SIG_DFL);
    redirect(inputFd, 0);
    switch (target) {
      case outputTarget::file:
        redirect(open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        break;
      case outputTarget::closed:
        redirect(-1, 1);
        break;
      case outputTarget::deviceFull:
        redirect(open("/dev/full", O_WRONLY), 1);
        break;
      case outputTarget::brokenPipe:
        close(pipeEnds[0]);
        redirect(pipeEnds[1], 1);
        break;
    }
    redirect(open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    execl(LEXER_PROGRAM, LEXER_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (target == outputTarget::brokenPipe) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }

  runResult result;
  awaitChild(child, std::chrono::steady_clock::now() + kHangGuard, result);
  if (inputFd >= 0) {
    const off_t offset = lseek(inputFd, 0, SEEK_CUR);
    result.inputRead = offset < 0 ? 0 : static_cast<std::size_t>(offset);
    close(inputFd);
  }
  if (target == outputTarget::file) result.output = readFile(outputPath);
  result.errors = readFile(errorPath);
  std::remove(inputPath.c_str());
  std::remove(outputPath.c_str());
  std::remove(errorPath.c_str());
  return result;
}

}  // namespace

runResult runProgram(const std::string& input, outputTarget target) {
  return run(&input, target);
}

runResult runProgramWithoutInput() { return run(nullptr, outputTarget::file); }

runResult runProgramThroughPipes(const std::string& input, std::size_t chunk) {
  int toChild[2];
  int fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
  const std::string errorPath = tempPath("stderr");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    redirect(toChild[0], 0);
    redirect(fromChild[1], 1);
    redirect(open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    execl(LEXER_PROGRAM, LEXER_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  // The parent must not die if the child stops reading early.
  signal(SIGPIPE, SIG_IGN);

  runResult result;
  std::size_t sent = 0;
  int writeEnd = toChild[1];
  const int readEnd = fromChild[0];
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  bool outputOpen = true;
  if (input.empty()) {
    close(writeEnd);
    writeEnd = -1;
  }
  while (outputOpen && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{readEnd, POLLIN, 0}, {writeEnd, POLLOUT, 0}};
    if (poll(fds, writeEnd >= 0 ? 2 : 1, 100) < 0) continue;
    if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[4096];
      const ssize_t got = read(readEnd, buffer, sizeof buffer);
      if (got > 0) {
        result.output.append(buffer, static_cast<std::size_t>(got));
      } else {
        outputOpen = false;
      }
    }
    if (writeEnd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const std::size_t count = std::min(chunk, input.size() - sent);
      const ssize_t put = write(writeEnd, input.data() + sent, count);
      if (put > 0) sent += static_cast<std::size_t>(put);
      if (put < 0 || sent == input.size()) {
        close(writeEnd);
        writeEnd = -1;
      }
    }
  }
  if (writeEnd >= 0) close(writeEnd);
  close(readEnd);

  awaitChild(child, deadline, result);
  result.errors = readFile(errorPath);
  std::remove(errorPath.c_str());
  return result;
}

}  // namespace hostile
