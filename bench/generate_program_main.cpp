// SPDX-License-Identifier: MIT
// generate_program_main.cpp - writes a generated program on standard output.
//
//   generate_program BYTES [--seed N] [--single-line] [--end]
//
// --single-line joins the program lines with blanks into one line of BYTES
// bytes plus its line feed. --end appends the lines "." and "q" that end the
// console program's input, so the output can be fed to it as it is.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/generate_program.h"

namespace {

int usage() {
  std::cout << "usage: generate_program BYTES [--seed N] [--single-line] "
               "[--end]\n";
  return 2;
}

bool parseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t bytes = 0;
  std::uint64_t seed = 1;
  bool haveBytes = false;
  bool singleLine = false;
  bool end = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--seed" && k + 1 < argc) {
      if (!parseNumber(argv[++k], seed)) return usage();
    } else if (arg == "--single-line") {
      singleLine = true;
    } else if (arg == "--end") {
      end = true;
    } else if (!haveBytes && parseNumber(argv[k], bytes)) {
      haveBytes = true;
    } else {
      return usage();
    }
  }
  if (!haveBytes) return usage();

  std::string text = generateProgram(static_cast<std::size_t>(bytes), seed);
  if (singleLine && !text.empty()) {
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    text.back() = '\n';
  }
  if (end) text += ".\nq\n";
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
  return std::cout ? 0 : 1;
}
