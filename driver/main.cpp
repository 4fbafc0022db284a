// main.cpp - the lexer console program.
#include <iostream>

#include "driver/dialogue.h"

int main() {
  runDialogue(std::cin);
  return 0;
}
