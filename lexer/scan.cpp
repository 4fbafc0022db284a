// scan.cpp - the lexical analysis of a whole program, line by line.
#include <string>
#include <vector>

#include "lexer/lexer.h"

void scanProgram(const std::vector<std::string>& linesOfStatements,
                 std::vector<std::vector<std::string>>& vectOfTokenVects,
                 std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  vectOfTokenVects.clear();
  vectOfCategoryVects.clear();
  vectOfTokenVects.reserve(linesOfStatements.size());
  vectOfCategoryVects.reserve(linesOfStatements.size());
  // Each line's vectors are built in place in the tables, so no vector is
  // copied. The character data of a line ends at its first NUL, exactly as
  // it does for the string form of tokenizeLine.
  for (const std::string& line : linesOfStatements) {
    std::vector<std::string>& tokenVect = vectOfTokenVects.emplace_back();
    tokenizeLine(line.c_str(), tokenVect);
    classifyTokens(tokenVect, vectOfCategoryVects.emplace_back());
  }
}
