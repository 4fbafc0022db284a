// SPDX-License-Identifier: MIT
// reference_lexer.cpp - the plain reading of the lexical rules.
#include "tests/support/reference_lexer.h"

#include <string>
#include <vector>

namespace reference {
namespace {

bool isSpaceChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWord(char c) { return isLetter(c) || isDigit(c) || c == '.'; }
bool isOneOf(char c, const char* set) {
  for (const char* p = set; *p != '\0'; ++p) {
    if (*p == c) return true;
  }
  return false;
}

}  // namespace

std::string spacedLine(const char* line) {
  std::string statement;
  for (const char* p = line; *p != '\0'; ++p) {
    statement += isSpaceChar(*p) ? ' ' : *p;
  }
  std::string tokenBuffer;
  tokenBuffer.reserve(200);
  const auto at = [&statement](std::size_t k) {
    return k < statement.size() ? statement[k] : '\0';
  };
  std::size_t i = 0;
  while (i < statement.size()) {
    const char c = at(i);
    const char n = at(i + 1);
    if (c == '"') {
      tokenBuffer += '"';
      ++i;
      char d = at(i);
      while (d != '\0' && d != '"') {
        tokenBuffer += d;
        ++i;
        d = at(i);
      }
      tokenBuffer += '"';
      if (d == '"') {
        ++i;
        continue;
      }
      break;
    }
    const auto separated = [&tokenBuffer, c, n]() {
      tokenBuffer += c;
      if (n != ' ') tokenBuffer += ' ';
    };
    if (isWord(c) && !isWord(n)) {
      separated();                                   // row 1
    } else if (c == '=' && n != '=') {
      separated();                                   // row 2
    } else if (isOneOf(c, ",:;+-*%")) {
      separated();                                   // row 3
    } else if (c == '/' && n != '/') {
      separated();                                   // row 4
    } else if (c == '>' && n != '=') {
      separated();                                   // row 5
    } else if (c == '<' && n != '=') {
      separated();                                   // row 6
    } else if (c == '&' && n != '&') {
      separated();                                   // row 7
    } else if (c == '|' && n != '|') {
      separated();                                   // row 8
    } else if (isOneOf(c, "!(){}")) {
      separated();                                   // row 9
    } else if (c == ' ' && n != ' ') {
      tokenBuffer += ' ';                            // row 10
    } else if (c == ' ') {
      // row 11: nothing
    } else {
      tokenBuffer += c;                              // row 12
    }
    ++i;
  }
  return tokenBuffer;
}

std::vector<std::string> tokens(const char* line) {
  const std::string tokenBuffer = spacedLine(line);
  std::vector<std::string> tokenVect;
  std::size_t j = 0;
  while (j < tokenBuffer.size() && tokenBuffer[j] == ' ') ++j;
  while (j < tokenBuffer.size()) {
    std::size_t end = 0;
    if (tokenBuffer[j] == '"') {
      const std::size_t closing = tokenBuffer.find('"', j + 1);
      end = closing == std::string::npos ? tokenBuffer.size() : closing + 1;
    } else {
      const std::size_t space = tokenBuffer.find(' ', j + 1);
      end = space == std::string::npos ? tokenBuffer.size() : space;
    }
    tokenVect.push_back(tokenBuffer.substr(j, end - j));
    j = end;
    while (j < tokenBuffer.size() && tokenBuffer[j] == ' ') ++j;
  }
  return tokenVect;
}

tokenCategory categoryOf(const std::string& t) {
  if (t == "display" || t == "read" || t == "return" || t == "if" ||
      t == "else" || t == "while" || t == "function") {
    return KEYWORD;
  }
  if (t == "=") return ASSIGNEMT_OP;
  if (t == ":") return COLON;
  if (t == ",") return COMMA;
  if (t == "//") return COMMENT;
  if (!t.empty() && isLetter(t[0])) {
    bool identifier = true;
    for (std::size_t k = 1; k < t.size(); ++k) {
      if (!isLetter(t[k]) && !isDigit(t[k])) identifier = false;
    }
    if (identifier) return ID_NAME;
  }
  if (t == "(") return LEFT_PARENTHESIS;
  if (t == ")") return RIGHT_PARENTHESIS;
  if (t == "{") return LEFT_CURLYBRACE;
  if (t == "}") return RIGHT_CURLYBRACE;
  if (t == "&&" || t == "||" || t == "!") return LOGICAL_OP;
  if (t != ".") {
    bool number = true;
    bool point = false;
    for (const char c : t) {
      if (c == '.') {
        if (point) number = false;
        point = true;
      } else if (!isDigit(c)) {
        number = false;
      }
    }
    if (number) return NUMERICAL_LITERAL;
  }
  if (t == "+" || t == "-" || t == "*" || t == "/" || t == "%") {
    return NUMERICAL_OP;
  }
  if (t == ">" || t == "==" || t == "<" || t == ">=" || t == "<=") {
    return RELATIONAL_OP;
  }
  if (t == ";") return SEMICOLON;
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    return STRING_LITERAL;
  }
  return UNKNOWN;
}

}  // namespace reference
