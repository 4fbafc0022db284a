// SPDX-License-Identifier: MIT
// re2c_scanner.re - the token categories of the statement language as an
// re2c scanner, to measure scanProgram against a generated DFA doing the
// same work per token: find the token, store it and its category in the
// line's vectors, and write a notice for an unrecognised one.
//
// re2c compiles the rules into direct code (no tables, no buffer of its
// own): each line is scanned in place, up to the NUL that ends its string,
// with no refilling, which is the fastest way to run an re2c scanner. The
// file is generated twice, as plain code (re2cScanProgram) and with
// computed gotos, re2c -g (re2cGotoScanProgram); RE2C_PEER_FUNCTION names
// the function each build defines. The rules are those of flex_scanner.l,
// longest match first, with the same differences from the library in
// corner cases (see there), except that a NUL ends the line and a line
// feed is white space. A line's tokens are kept as spans of the line and
// then stored as peer_tables.h says.
#include <cstddef>
#include <string>
#include <vector>

#include "bench/peer_tables.h"
#include "bench/re2c_scanner.h"

namespace {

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

}  // namespace

void RE2C_PEER_FUNCTION(
    const std::vector<std::string>& linesOfStatements,
    std::vector<std::vector<std::string>>& vectOfTokenVects,
    std::vector<std::vector<tokenCategory>>& vectOfCategoryVects) {
  const std::size_t lines = linesOfStatements.size();
  sizePeerTables(lines, vectOfTokenVects, vectOfCategoryVects);
  std::vector<peerSpan> spans;
  for (std::size_t i = 0; i < lines; ++i) {
    spans.clear();
    const auto* cursor =
        reinterpret_cast<const unsigned char*>(linesOfStatements[i].c_str());
    const unsigned char* token = cursor;
    for (int code; (code = nextToken(cursor, token)) != kEndOfLine;) {
      spans.push_back({reinterpret_cast<const char*>(token),
                       static_cast<std::size_t>(cursor - token),
                       static_cast<tokenCategory>(code)});
    }
    storePeerLine(spans, vectOfTokenVects[i], vectOfCategoryVects[i]);
  }
}
