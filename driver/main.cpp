// main.cpp - the lexer console program.
//
// Every line the program writes is flushed as soon as its line feed is
// written, so standard output gets one write(2) per line. std::cout's own
// buffer reaches the system through several layers of the standard library
// and copies every byte once more on the way; here std::cout is given a
// stream buffer that hands what it is given straight to file descriptor 1.
// Each line is handed over whole, so each still takes exactly one write.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iostream>
#include <streambuf>

#include "driver/dialogue.h"

namespace {

// An unbuffered stream buffer over standard output. A failed write
// (standard output closed, a full device) is reported to the stream, which
// turns bad and writes nothing more; the dialogue itself goes on to its end.
class standardOutputBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return writeAll(&byte, 1) ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return writeAll(text, static_cast<std::size_t>(count)) ? count : 0;
  }

 private:
  static bool writeAll(const char* text, std::size_t length) {
    while (length > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, text, length);
      if (written < 0) {
        if (errno == EINTR) continue;
        // Standard output may have been left non-blocking by whoever
        // opened it: wait until it takes more, rather than lose output.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          pollfd output{STDOUT_FILENO, POLLOUT, 0};
          if (::poll(&output, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return false;
      }
      text += written;
      length -= static_cast<std::size_t>(written);
    }
    return true;
  }
};

}  // namespace

int main() {
  // A reader that goes away is a failed write like any other, not the end
  // of the run: the run goes on to its end and exits with status 0.
  std::signal(SIGPIPE, SIG_IGN);
  // Standard input gets a buffered stream of its own, which reads lines far
  // faster than the one shared with C's stdio.
  std::ios::sync_with_stdio(false);
  standardOutputBuffer standardOutput;
  std::streambuf* const previous = std::cout.rdbuf(&standardOutput);
  runDialogue(std::cin);
  std::cout.rdbuf(previous);
  return 0;
}
