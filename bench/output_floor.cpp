// SPDX-License-Identifier: MIT
// output_floor.cpp - the least any program can do to write a given report.
//
//   output_floor REPORT_FILE
//
// Reads the file whole, then writes exactly its bytes on standard output
// with one write(2) per line, the line feed included; a last line without a
// line feed (the console program's final prompt) is one write as well. The
// lexer program flushes standard output after every line, so this is the
// same number of system calls with no work between them: the floor against
// which the whole program's time is measured.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <memory>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cout << "usage: output_floor REPORT_FILE\n";
    return 2;
  }
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  if (!readWhole(argv[1], data, size)) {
    std::cout << "output_floor: cannot read " << argv[1] << "\n";
    return 1;
  }
  const char* begin = data.get();
  const char* const end = begin + size;
  while (begin < end) {
    const void* feed =
        std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
    const char* lineEnd =
        feed != nullptr ? static_cast<const char*>(feed) + 1 : end;
    if (!writeAll(begin, static_cast<std::size_t>(lineEnd - begin))) return 1;
    begin = lineEnd;
  }
  return 0;
}
