// SPDX-License-Identifier: MIT
// read_file.h - the whole content of a file, bytes unchanged, for tests,
// fuzz replays and the child-process runner.
#ifndef LEXER_TESTS_SUPPORT_READ_FILE_H
#define LEXER_TESTS_SUPPORT_READ_FILE_H

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testSupport {

// Throws std::runtime_error when the file cannot be opened or read, so that
// a missing fixture is an error rather than an empty text.
inline std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::string bytes((std::istreambuf_iterator<char>(file)),
                    std::istreambuf_iterator<char>());
  if (file.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

}  // namespace testSupport

#endif  // LEXER_TESTS_SUPPORT_READ_FILE_H
