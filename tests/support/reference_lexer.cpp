// SPDX-License-Identifier: MIT
// reference_lexer.cpp - the plain reading of the lexical rules.
#include "tests/support/reference_lexer.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace reference {
namespace {

// Turns one line into tokens with their spans, and decides the category of a single token.
// spaced() builds a text with separators and, beside it, the source offset of each of its bytes;
// tokensWithSpans() cuts that text at blanks and closing quotes and turns the offsets into spans.
// tokens() and spans() each run that whole chain and keep one half of the result. categoryOf()
// stands apart from it: it takes a finished token and tries exact literals and shape checks in a
// fixed order. The only state kept between calls is the constant table of literals.
bool isSpaceChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWord(char c) { return isLetter(c) || isDigit(c) || c == '.'; }
bool isOneOf(char c, const char* set) {
  for (const char* p = set; *p != '\0'; ++p) {
    if (*p == c) return true;
  }
  return false;
}

}  // namespace

spacedLine spaced(const char* line) {
  // The white-space pass: byte k of the statement comes from byte k of
  // the line.
  std::string statement;
  for (const char* p = line; *p != '\0'; ++p) {
    statement += isSpaceChar(*p) ? ' ' : *p;
  }
  // The spacing pass: every byte it adds says which statement byte it
  // copies, or that it copies none.
  spacedLine result;
  result.lineLength = statement.size();
  // Text and offsets grow together here and nowhere else, so from[k] always describes text[k]; the
  // span calculation depends on it.
  const auto add = [&result](char c, std::size_t from) {
    result.text += c;
    result.from.push_back(from);
  };
  // The statement holds no NUL, so '\0' can stand for its end. It also counts as a neighbour that
  // is not a blank, so "x" becomes "x " with an added blank.
  const auto at = [&statement](std::size_t k) {
    return k < statement.size() ? statement[k] : '\0';
  };
  std::size_t i = 0;
  while (i < statement.size()) {
    const char c = at(i);
    const char n = at(i + 1);
    // A literal is copied whole, so operators and blanks inside it get no separators. Tabs inside
    // it are already blanks by now.
    if (c == '"') {
      add('"', i);
      ++i;
      char d = at(i);
      while (d != '\0' && d != '"') {
        add(d, i);
        ++i;
        d = at(i);
      }
      if (d == '"') {
        add('"', i);
        ++i;
        continue;
      }
      // The line {"ab} gets a fourth byte here without a source, so its token is closed while its
      // span stays {1, 3}, without the added quote.
      add('"', kNoByte);  // the closing quote of an unterminated literal
      break;
    }
    // A blank that already follows is not doubled: row 10 copies it later, with its real offset.
    const auto separated = [&add, c, n, i]() {
      add(c, i);
      if (n != ' ') add(' ', kNoByte);
    };
    if (isWord(c) && !isWord(n)) {
      // The word ends here. "a+1" becomes "a + 1 ", while the '1' of "12" falls through to row 12
      // and stays joined to the '2'.
      separated();  // row 1
    } else if (c == '=' && n != '=') {
      // Only the last '=' of a run gets here, so "a==b" becomes "a == b ". In "<=" the '<' is left
      // to row 12 and this row closes the pair.
      separated();  // row 2
    } else if (isOneOf(c, ",:;+-*%")) {
      separated();  // row 3
    } else if (c == '/' && n != '/') {
      separated();  // row 4
    } else if (c == '>' && n != '=') {
      separated();  // row 5
    } else if (c == '<' && n != '=') {
      separated();  // row 6
    } else if (c == '&' && n != '&') {
      separated();  // row 7
    } else if (c == '|' && n != '|') {
      separated();  // row 8
    } else if (isOneOf(c, "!(){}")) {
      separated();  // row 9
    } else if (c == ' ' && n != ' ') {
      add(' ', i);  // row 10: the last blank of a run
    } else if (c == ' ') {
      // row 11: nothing
    } else {
      // Bytes that no row separates stick to what follows: "_x" remains one token, but "x_1"
      // splits into "x" and "_1", because row 1 ends the word at 'x'.
      add(c, i);  // row 12
    }
    ++i;
  }
  return result;
}

std::vector<tokenWithSpan> tokensWithSpans(const char* line) {
  const spacedLine spacedOf = spaced(line);
  const std::string& tokenBuffer = spacedOf.text;
  std::vector<tokenWithSpan> tokenVect;
  // The span of the bytes [j, end) of the spaced line: from the first byte
  // they came from to the last.
  const auto spanOf = [&spacedOf](std::size_t j, std::size_t end) {
    std::size_t first = kNoByte, last = kNoByte;
    for (std::size_t k = j; k < end; ++k) {
      if (spacedOf.from[k] == kNoByte) continue;
      if (first == kNoByte) first = spacedOf.from[k];
      last = spacedOf.from[k];
    }
    // The line {_"a } with its final blank gives the tokens {_"a} and a lone added quote. That
    // quote has no source byte, so its span is {4, 0}.
    if (first == kNoByte) return tokenSpan{spacedOf.lineLength, 0};
    return tokenSpan{first, last - first + 1};
  };
  std::size_t j = 0;
  while (j < tokenBuffer.size() && tokenBuffer[j] == ' ') ++j;
  while (j < tokenBuffer.size()) {
    std::size_t end = 0;
    if (tokenBuffer[j] == '"') {
      // The search starts after the opening quote so that it cannot match itself. The cut needs no
      // blank after the closing quote.
      const std::size_t closing = tokenBuffer.find('"', j + 1);
      end = closing == std::string::npos ? tokenBuffer.size() : closing + 1;
    } else {
      const std::size_t space = tokenBuffer.find(' ', j + 1);
      end = space == std::string::npos ? tokenBuffer.size() : space;
    }
    tokenVect.push_back({tokenBuffer.substr(j, end - j), spanOf(j, end)});
    j = end;
    while (j < tokenBuffer.size() && tokenBuffer[j] == ' ') ++j;
  }
  return tokenVect;
}

std::vector<std::string> tokens(const char* line) {
  std::vector<std::string> tokenVect;
  // The returned vector lives until the loop ends and belongs to nobody else, so its texts can be
  // moved out.
  for (tokenWithSpan& token : tokensWithSpans(line)) {
    tokenVect.push_back(std::move(token.text));
  }
  return tokenVect;
}

std::vector<tokenSpan> spans(const char* line) {
  std::vector<tokenSpan> spanVect;
  for (const tokenWithSpan& token : tokensWithSpans(line)) {
    spanVect.push_back(token.span);
  }
  return spanVect;
}

const std::vector<exactLiteral>& exactLiterals() {
  static const std::vector<exactLiteral> literals = {
      {"display", KEYWORD},    {"read", KEYWORD},
      {"return", KEYWORD},     {"if", KEYWORD},
      {"else", KEYWORD},       {"while", KEYWORD},
      {"function", KEYWORD},   {"=", ASSIGNEMT_OP},
      {"&&", LOGICAL_OP},      {"||", LOGICAL_OP},
      {"!", LOGICAL_OP},       {"+", NUMERICAL_OP},
      {"-", NUMERICAL_OP},     {"*", NUMERICAL_OP},
      {"/", NUMERICAL_OP},     {"%", NUMERICAL_OP},
      {">", RELATIONAL_OP},    {"==", RELATIONAL_OP},
      {"<", RELATIONAL_OP},    {">=", RELATIONAL_OP},
      {"<=", RELATIONAL_OP},   {":", COLON},
      {";", SEMICOLON},        {",", COMMA},
      {"(", LEFT_PARENTHESIS}, {")", RIGHT_PARENTHESIS},
      {"{", LEFT_CURLYBRACE},  {"}", RIGHT_CURLYBRACE},
      {"//", COMMENT},
  };
  return literals;
}

namespace {

// Whether the token is one of the literals of `category`.
bool isLiteralOf(const std::string& t, tokenCategory category) {
  for (const exactLiteral& literal : exactLiterals()) {
    if (literal.category == category && literal.text == t) return true;
  }
  return false;
}

// Keywords pass this check too, which is why categoryOf must look for them first.
bool isIdentifier(const std::string& t) {
  if (t.empty() || !isLetter(t[0])) return false;
  for (std::size_t k = 1; k < t.size(); ++k) {
    if (!isLetter(t[k]) && !isDigit(t[k])) return false;
  }
  return true;
}

bool isNumber(const std::string& t) {
  // A lone point has no digit, yet the loop below would accept it. An empty token does pass, since
  // the loop finds nothing to reject.
  if (t == ".") return false;
  bool point = false;
  for (const char c : t) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!isDigit(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The sixteen predicates in the classifier's order, one after the other.
tokenCategory categoryOf(const std::string& t) {
  for (const tokenCategory category :
       {KEYWORD, ASSIGNEMT_OP, COLON, COMMA, COMMENT}) {
    if (isLiteralOf(t, category)) return category;
  }
  if (isIdentifier(t)) return ID_NAME;
  for (const tokenCategory category :
       {LEFT_PARENTHESIS, RIGHT_PARENTHESIS, LEFT_CURLYBRACE, RIGHT_CURLYBRACE,
        LOGICAL_OP}) {
    if (isLiteralOf(t, category)) return category;
  }
  if (isNumber(t)) return NUMERICAL_LITERAL;
  for (const tokenCategory category :
       {NUMERICAL_OP, RELATIONAL_OP, SEMICOLON}) {
    if (isLiteralOf(t, category)) return category;
  }
  // The size check keeps a single quote, which is both first and last, from counting as a literal.
  // Quotes in between are not examined.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    return STRING_LITERAL;
  }
  return UNKNOWN;
}

}  // namespace reference
