// SPDX-License-Identifier: MIT
// run_with_limits.cpp - starts a program under lowered resource limits,
// for the tests that run the lexer program as a child process when the
// address space or the size of a file it writes runs out.
//
//   run_with_limits RESOURCE VALUE [RESOURCE VALUE ...] -- PROGRAM [ARG ...]
//
// RESOURCE is the number of a limit (RLIMIT_AS, RLIMIT_FSIZE, ...) and
// VALUE the soft and hard limit to set, in that resource's units. The
// program then replaces this one, in the same process, so that it keeps
// the descriptors, the signal dispositions and the process id the test set
// up. Exits with status 127 and a line on standard error when a limit
// cannot be set or the program cannot be started.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void failWith(const std::string& what) {
  std::fprintf(stderr, "run_with_limits: %s: %s\n", what.c_str(),
               std::strerror(errno));
  std::exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  int k = 1;
  for (; k + 1 < argc && std::strcmp(argv[k], "--") != 0; k += 2) {
    const int resource = std::atoi(argv[k]);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(std::strtoull(argv[k + 1], nullptr, 10));
    if (::setrlimit(resource, &limit) != 0) {
      failWith(std::string("setrlimit ") + argv[k] + " " + argv[k + 1]);
    }
  }
  if (k >= argc || std::strcmp(argv[k], "--") != 0 || k + 1 >= argc) {
    errno = EINVAL;
    failWith("usage: RESOURCE VALUE ... -- PROGRAM [ARG ...]");
  }
  ::execv(argv[k + 1], argv + k + 1);
  failWith(std::string("cannot start ") + argv[k + 1]);
}
