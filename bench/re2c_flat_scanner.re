// SPDX-License-Identifier: MIT
// re2c_flat_scanner.re - the re2c peer filling the flat token table: the
// rules of re2c_scanner.re, run once over the whole text where it lies in
// memory, as re2c's users run it: direct code, no buffer of its own, no
// refilling, stopped by the NUL after the text (the sentinel method).
//
// A line feed ends a line; a carriage return is white space, so one before
// a line feed falls in the line end, as in the library. A NUL inside the
// text ends what is seen of its line, as in the library. An unterminated
// string literal runs to its line's end, a carriage return just before
// the line feed left out.
#include <cstddef>
#include <cstring>

#include "bench/flat_peers.h"

namespace {

constexpr int kEndOfLine = -1;
constexpr int kEndOfText = -2;

// The next token from `cursor`, which moves past it; its first byte is at
// `token` afterwards. `end` is the text's end, where the NUL is.
int nextToken(const unsigned char*& cursor, const unsigned char*& token,
              const unsigned char* end) {
  for (;;) {
    token = cursor;
    /*!re2c
      re2c:define:YYCTYPE = "unsigned char";
      re2c:define:YYCURSOR = cursor;
      re2c:yyfill:enable = 0;

      word  = [A-Za-z0-9.];
      other = [^ \t\n\v\f\r"A-Za-z0-9.=/&|<>,:;+*%!(){}\x00-];

      "\x00" {
        if (token == end) return kEndOfText;
        // A NUL inside the text: the rest of its line is not seen.
        const void* feed = std::memchr(cursor, '\n',
                                       static_cast<std::size_t>(end - cursor));
        cursor = feed != nullptr ? static_cast<const unsigned char*>(feed)
                                 : end;
        continue;
      }
      "\n"                         { return kEndOfLine; }
      [ \t\v\f\r]+                 { continue; }
      "display" | "read" | "return" | "if" | "else" | "while" | "function"
                                   { return KEYWORD; }
      [A-Za-z][A-Za-z0-9]*         { return ID_NAME; }
      [0-9]+ "."? [0-9]* | "." [0-9]+
                                   { return NUMERICAL_LITERAL; }
      word+                        { return UNKNOWN; }
      ["] [^"\x00\n]* ["]          { return STRING_LITERAL; }
      ["] [^"\x00\n]* {
        if (cursor[-1] == '\r' && *cursor == '\n') --cursor;
        return STRING_LITERAL;
      }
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

bool re2cFlatScanText(const char* text, std::size_t size,
                      flatTokenTable& table) {
  if (!flat_peer::start(table, size)) return false;
  const auto* base = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = base + size;
  const unsigned char* cursor = base;
  const unsigned char* token = base;
  for (int code; (code = nextToken(cursor, token, end)) != kEndOfText;) {
    if (code == kEndOfLine) {
      flat_peer::line(table, static_cast<std::size_t>(cursor - base));
    } else {
      flat_peer::token(table, static_cast<std::size_t>(token - base),
                       static_cast<std::size_t>(cursor - token), code);
    }
  }
  return true;
}
