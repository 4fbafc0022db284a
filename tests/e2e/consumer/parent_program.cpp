// SPDX-License-Identifier: MIT
// A program of the consumer project's own, built under names that the
// embedded lexer project's programs and targets would have without their
// prefix and their folder: it prints the name it was built as.
#include <cstdio>

int main() {
  std::puts("the consumer's own " PARENT_PROGRAM_NAME);
  return 0;
}
