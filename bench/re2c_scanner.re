// SPDX-License-Identifier: MIT
// re2c_scanner.re - the token categories of the statement language as an
// re2c scanner, to measure scanProgram against a generated DFA doing the
// same work per token: find the token, copy it into the line's token
// vector, record its category, and write a notice for an unrecognised one.
//
// re2c compiles the rules into direct code (no tables, no buffer of its
// own): each line is scanned in place, up to the NUL that ends its string,
// with no refilling, which is the fastest way to run an re2c scanner. The
// rules are those of flex_scanner.l, longest match first, with the same
// differences from the library in corner cases (see there), except that a
// NUL ends the line and a line feed is white space. A line's tokens
// are gathered as spans of the line in scratch space that keeps its room
// from line to line, and then copied into the line's vectors: vectors of
// exact size into empty tables, as scanProgram does; vectors and strings
// assigned in place when the tables hold an earlier scan.
#include "bench/re2c_scanner.h"

#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct span {
  const char* begin;
  std::size_t length;
  tokenCategory category;
};

// The code returned at the end of the line.
constexpr int kEndOfLine = -1;

// The next token from `cursor`, which moves past it; its first byte is at
// `token` afterwards.
int nextToken(const unsigned char*& cursor, const unsigned char*& token) {
  for (;;) {
    token = cursor;
    /*!re2c
      re2c:define:YYCTYPE = "unsigned char";
      re2c:define:YYCURSOR = cursor;
      re2c:yyfill:enable = 0;

      word  = [A-Za-z0-9.];
      other = [^ \t\n\v\f\r"A-Za-z0-9.=/&|<>,:;+*%!(){}\x00-];

      "\x00"                       { return kEndOfLine; }
      [ \t\v\f\r\n]+               { continue; }
      "display" | "read" | "return" | "if" | "else" | "while" | "function"
                                   { return KEYWORD; }
      [A-Za-z][A-Za-z0-9]*         { return ID_NAME; }
      [0-9]+ "."? [0-9]* | "." [0-9]+
                                   { return NUMERICAL_LITERAL; }
      word+                        { return UNKNOWN; }
      ["] [^"\x00]* ["]            { return STRING_LITERAL; }
      ["] [^"\x00]*                { return STRING_LITERAL; }
      "="                          { return ASSIGNEMT_OP; }
      "==" | "<" | ">" | "<=" | ">="
                                   { return RELATIONAL_OP; }
      "&&" | "||" | "!"            { return LOGICAL_OP; }
      "+" | "-" | "*" | "/" | "%"  { return NUMERICAL_OP; }
      "//"                         { return COMMENT; }
      ":"                          { return COLON; }
      ";"                          { return SEMICOLON; }
      ","                          { return COMMA; }
      "("                          { return LEFT_PARENTHESIS; }
      ")"                          { return RIGHT_PARENTHESIS; }
      "{"                          { return LEFT_CURLYBRACE; }
      "}"                          { return RIGHT_CURLYBRACE; }
      other+ word*                 { return UNKNOWN; }
      *                            { return UNKNOWN; }
    */
  }
}

// The same notice as the library's: a line end, the token in brackets, a
// line end, each line end flushed.
void writeNotice(std::string_view text) {
  std::cout.put('\n');
  std::cout.flush();
  std::string notice;
  notice.reserve(text.size() + 3);
  notice += '[';
  notice += text;
  notice += "]\n";
  std::cout.write(notice.data(), static_cast<std::streamsize>(notice.size()));
  std::cout.flush();
}

}  // namespace

void re2cScanProgram(
    const std::vector<std::string>& linesOfStatements,
    std::vector<std::vector<std::string>>& vectOfTokenVects,
    std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  const std::size_t lines = linesOfStatements.size();
  vectOfTokenVects.reserve(lines);
  vectOfTokenVects.resize(lines);
  vectOfCategoryVects.reserve(lines);
  vectOfCategoryVects.resize(lines);
  std::vector<span> spans;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string& line = linesOfStatements[i];
    spans.clear();
    const auto* cursor = reinterpret_cast<const unsigned char*>(line.c_str());
    const unsigned char* token = cursor;
    for (int code; (code = nextToken(cursor, token)) != kEndOfLine;) {
      spans.push_back({reinterpret_cast<const char*>(token),
                       static_cast<std::size_t>(cursor - token),
                       static_cast<tokenCategory>(code)});
    }

    std::vector<std::string>& tokenVect = vectOfTokenVects[i];
    std::vector<tokenCategory>& categoryVect = vectOfCategoryVects[i];
    const std::size_t reused =
        spans.size() < tokenVect.size() ? spans.size() : tokenVect.size();
    if (spans.size() <= tokenVect.size()) {
      tokenVect.resize(spans.size());
    } else {
      tokenVect.reserve(spans.size());
    }
    categoryVect.clear();
    categoryVect.reserve(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const std::string_view text(spans[k].begin, spans[k].length);
      if (k < reused) {
        tokenVect[k].assign(text);
      } else {
        tokenVect.emplace_back(text);
      }
      categoryVect.push_back(spans[k].category);
      if (spans[k].category == UNKNOWN) writeNotice(text);
    }
  }
}
