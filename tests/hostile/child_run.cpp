// child_run.cpp - fork and exec of the lexer program with redirected
// standard streams, and a guard against a child that never ends.
#include "tests/hostile/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

runResult run(const std::string* input, outputTarget target) {
  const std::string inputPath = tempPath("stdin");
  const std::string outputPath = tempPath("stdout");
  const std::string errorPath = tempPath("stderr");
  if (input != nullptr) writeFile(inputPath, *input);

  int pipeEnds[2] = {-1, -1};
  if (target == outputTarget::brokenPipe && pipe(pipeEnds) != 0) {
    throw std::runtime_error("pipe failed");
  }

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The default disposition, whatever the test runner set, so that a
    // broken pipe acts on the program as it would in a shell.
    signal(SIGPIPE, SIG_DFL);
    redirect(input != nullptr ? open(inputPath.c_str(), O_RDONLY) : -1, 0);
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
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (true) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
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

}  // namespace hostile
