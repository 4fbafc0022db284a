// SPDX-License-Identifier: MIT
// output_floor.cpp - the least any program can do to write a given report.
//
//   output_floor [--std] REPORT_FILE
//
// Reads the file whole, then writes exactly its bytes on standard output
// one line at a time, the line feed included; a last line without a line
// feed (the console program's final prompt) is one line as well. The lexer
// program flushes standard output after every line, so this is the same
// number of system calls with no work between them: the floor against
// which the whole program's time is measured. Two floors:
//
//   (default)  one write(2) per line: the least the system allows;
//   --std      one sputn and one pubsync per line on std::cout's stream
//              buffer, set up as the program sets it up (not synchronised
//              with C's stdio): the least standard C++ allows, since every
//              line the program writes passes through that buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>

namespace {

// Reads the whole file into memory that is allocated at the file's size
// and not cleared first, so the floor spends nothing on the copy it keeps.
bool readWhole(const char* path, std::unique_ptr<char[]>& data,
               std::size_t& size) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size < 0) {
    close(fd);
    return false;
  }
  const auto capacity = static_cast<std::size_t>(status.st_size);
  data.reset(new char[capacity == 0 ? 1 : capacity]);
  size = 0;
  while (size < capacity) {
    const ssize_t got = read(fd, data.get() + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  close(fd);
  return true;
}

bool writeAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t put = write(STDOUT_FILENO, text, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

// One line through std::cout's stream buffer, then its flush.
bool putAndSync(std::streambuf& out, const char* text, std::size_t length) {
  const auto size = static_cast<std::streamsize>(length);
  return out.sputn(text, size) == size && out.pubsync() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool standardCxx = argc == 3 && std::strcmp(argv[1], "--std") == 0;
  if (argc != 2 && !standardCxx) {
    std::cout << "usage: output_floor [--std] REPORT_FILE\n";
    return 2;
  }
  const char* const path = argv[argc - 1];
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  if (!readWhole(path, data, size)) {
    std::cout << "output_floor: cannot read " << path << "\n";
    return 1;
  }
  std::ios::sync_with_stdio(false);
  std::streambuf& out = *std::cout.rdbuf();
  const char* begin = data.get();
  const char* const end = begin + size;
  while (begin < end) {
    const void* feed =
        std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
    const char* lineEnd =
        feed != nullptr ? static_cast<const char*>(feed) + 1 : end;
    const auto length = static_cast<std::size_t>(lineEnd - begin);
    if (!(standardCxx ? putAndSync(out, begin, length)
                      : writeAll(begin, length))) {
      return 1;
    }
    begin = lineEnd;
  }
  return 0;
}
