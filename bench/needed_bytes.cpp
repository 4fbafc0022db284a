// SPDX-License-Identifier: MIT
// needed_bytes.cpp - the bytes that a program's lines and its two tables
// need at the least, to weigh the lexer program's peak memory against.
//
//   needed_bytes < PROGRAM
//
// Reads the program as the console program does (lines up to one that is
// exactly ".", empty lines dropped), scans it with the library and prints
// the sum over three containers, each as if every container were at its
// exact size and the heap had no overhead of its own:
//
//   program lines  sizeof(std::string) * lines + heap(line) for every line
//   token table    sizeof(std::vector<std::string>) * lines
//                  + sizeof(std::string) * tokens + heap(token) for every token
//   category table sizeof(std::vector<tokenCategory>) * lines
//                  + sizeof(tokenCategory) * tokens
//   plus sizeof(std::vector<...>) for each of the three outer containers,
//
// where heap(s) is s.size() + 1 (the characters and the terminating NUL)
// when s is longer than the short-string capacity of std::string, and 0
// when the string fits inside the string object itself.
//
// It also prints chunk_bytes: the same blocks as glibc's malloc hands them
// out, each request of n bytes taking max(32, n + 8 rounded up to 16) bytes
// (an 8-byte header, 16-byte alignment). That is what the heap cannot do
// with less; the rest of a peak is the process itself and spare capacity.
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "bench/discarding_buffer.h"
#include "lexer/lexer.h"

namespace {

// The longest string std::string keeps inside the object: 15 characters on
// libstdc++. Measured, not assumed, by the capacity of an empty string.
std::size_t shortStringCapacity() { return std::string().capacity(); }

std::size_t heapBytes(const std::string& text) {
  return text.size() > shortStringCapacity() ? text.size() + 1 : 0;
}

// The bytes glibc's malloc takes for a request of `bytes` bytes, 0 for no
// request.
std::size_t chunkBytes(std::size_t bytes) {
  if (bytes == 0) return 0;
  const std::size_t chunk = (bytes + 8 + 15) / 16 * 16;
  return chunk < 32 ? 32 : chunk;
}

}  // namespace

int main() {
  std::vector<std::string> linesOfStatements;
  std::string buffer;
  while (std::getline(std::cin, buffer) && buffer != ".") {
    if (!buffer.empty() && !std::cin.eof() && buffer.back() == '\r') {
      buffer.pop_back();
    }
    if (!buffer.empty()) linesOfStatements.push_back(buffer);
  }

  std::vector<std::vector<std::string>> tokenTable;
  std::vector<std::vector<tokenCategory>> categoryTable;
  {
    const discardedCout quiet;
    scanProgram(linesOfStatements, tokenTable, categoryTable);
  }

  const std::size_t lines = linesOfStatements.size();
  std::size_t tokens = 0;
  std::size_t lineBytes =
      3 * sizeof(std::vector<std::string>) + sizeof(std::string) * lines;
  std::size_t chunks = chunkBytes(sizeof(std::string) * lines) +
                       chunkBytes(sizeof(std::vector<std::string>) * lines) +
                       chunkBytes(sizeof(std::vector<tokenCategory>) * lines);
  for (const std::string& line : linesOfStatements) {
    lineBytes += heapBytes(line);
    chunks += chunkBytes(heapBytes(line));
  }
  std::size_t tokenBytes = sizeof(std::vector<std::string>) * lines;
  for (const std::vector<std::string>& tokenVect : tokenTable) {
    tokens += tokenVect.size();
    tokenBytes += sizeof(std::string) * tokenVect.size();
    chunks += chunkBytes(sizeof(std::string) * tokenVect.size()) +
              chunkBytes(sizeof(tokenCategory) * tokenVect.size());
    for (const std::string& token : tokenVect) {
      tokenBytes += heapBytes(token);
      chunks += chunkBytes(heapBytes(token));
    }
  }
  const std::size_t categoryBytes = sizeof(std::vector<tokenCategory>) * lines +
                                    sizeof(tokenCategory) * tokens;

  std::cout << "lines=" << lines << " tokens=" << tokens
            << " line_bytes=" << lineBytes
            << " token_table_bytes=" << tokenBytes
            << " category_table_bytes=" << categoryBytes
            << " chunk_bytes=" << chunks
            << " needed_bytes=" << lineBytes + tokenBytes + categoryBytes
            << "\n";
  return 0;
}
