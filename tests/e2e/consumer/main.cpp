// Scans a one-line program with the installed library and prints its
// lexical report.
#include <lexer/lexer.h>

#include <string>
#include <vector>

int main() {
  const std::vector<std::string> program = {"x=3;"};
  std::vector<std::vector<std::string>> tokens;
  std::vector<std::vector<tokenCategory>> categories;
  scanProgram(program, tokens, categories);
  printLexicalInfo(tokens, categories);
  return 0;
}
