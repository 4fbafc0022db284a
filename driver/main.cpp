// main.cpp - the lexer console program.
//
// Every line the program writes is flushed as soon as its line feed is
// written, so standard output gets one write(2) per line. std::cout's own
// buffer reaches the system through several layers of the standard library
// for each of them; here std::cout is given a plain buffer over file
// descriptor 1 instead, so that a flush costs little more than its write.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "driver/dialogue.h"

namespace {

// A stream buffer that collects output and writes it to standard output on
// every flush, and whenever it is full. After a failed write (standard
// output closed, a full device) it drops what it holds and reports the
// failure, so the stream turns bad and writes nothing more; the dialogue
// itself goes on to its end.
class standardOutputBuffer final : public std::streambuf {
 public:
  standardOutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  standardOutputBuffer(const standardOutputBuffer&) = delete;
  standardOutputBuffer& operator=(const standardOutputBuffer&) = delete;
  ~standardOutputBuffer() override { sync(); }

 protected:
  int sync() override { return drain() ? 0 : -1; }

  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const auto length = static_cast<std::size_t>(count);
    if (length <= static_cast<std::size_t>(epptr() - pptr())) {
      std::memcpy(pptr(), text, length);
      pbump(static_cast<int>(count));
      return count;
    }
    // Too long for what is left: write what is held, then the text itself.
    if (!drain() || !writeAll(text, length)) return 0;
    return count;
  }

 private:
  // Writes the held bytes and empties the buffer; false if a write failed.
  bool drain() {
    const bool written =
        writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
    return written;
  }

  static bool writeAll(const char* text, std::size_t length) {
    while (length > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, text, length);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      text += written;
      length -= static_cast<std::size_t>(written);
    }
    return true;
  }

  char buffer_[1 << 16];
};

}  // namespace

int main() {
  // Standard input gets a buffered stream of its own, which reads lines far
  // faster than the one shared with C's stdio.
  std::ios::sync_with_stdio(false);
  standardOutputBuffer standardOutput;
  std::streambuf* const previous = std::cout.rdbuf(&standardOutput);
  runDialogue(std::cin);
  std::cout.flush();
  std::cout.rdbuf(previous);
  return 0;
}
