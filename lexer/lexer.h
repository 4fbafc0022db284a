// SPDX-License-Identifier: MIT
// lexer.h - lexical analysis of programs in a small statement language.
//
// The language has seven keywords, identifiers, numbers, double-quoted
// strings, arithmetic, relational, logical and assignment operators,
// parentheses, curly braces, colon, semicolon, comma and the comment marker
// "//". A program is a sequence of lines and every line is analysed on its
// own: tokenizeLine cuts a line into tokens, classifyTokens gives each token
// its category, scanProgram does both for a whole program, and
// printLexicalInfo prints the report of a scanned program on std::cout.
//
// Every operation clears its output containers before it fills them. Every
// line the library writes ends with a line feed followed by a flush of
// std::cout, so a caller may capture the output by swapping std::cout's
// stream buffer.
#ifndef LEXER_LEXER_H
#define LEXER_LEXER_H

// The version of this library, as a number of the form MMmmpp too, so that
// `#if LEXER_VERSION >= 10100` tests for 1.1.0 or newer. The build reads the
// version from the three lines below; they are its one source.
#define LEXER_VERSION_MAJOR 1
#define LEXER_VERSION_MINOR 2
#define LEXER_VERSION_PATCH 0
#define LEXER_VERSION_TEXT_(a, b, c) #a "." #b "." #c
#define LEXER_VERSION_TEXT(a, b, c) LEXER_VERSION_TEXT_(a, b, c)
#define LEXER_VERSION_STRING                                   \
  LEXER_VERSION_TEXT(LEXER_VERSION_MAJOR, LEXER_VERSION_MINOR, \
                     LEXER_VERSION_PATCH)
#define LEXER_VERSION                                        \
  (LEXER_VERSION_MAJOR * 10000 + LEXER_VERSION_MINOR * 100 + \
   LEXER_VERSION_PATCH)

// LEXER_API marks the functions a shared build of the library exports;
// nothing else of it is visible outside. The build defines LEXER_SHARED for
// a shared library and its users, and LEXER_BUILDING while compiling the
// library itself. A static build, or sources compiled into a program of
// their own, define neither and LEXER_API is empty.
#if defined(LEXER_SHARED) && (defined(_WIN32) || defined(__CYGWIN__))
#if defined(LEXER_BUILDING)
#define LEXER_API __declspec(dllexport)
#else
#define LEXER_API __declspec(dllimport)
#endif
#elif defined(LEXER_SHARED) && defined(__GNUC__)
#define LEXER_API __attribute__((visibility("default")))
#else
#define LEXER_API
#endif

#include <cstddef>
#include <string>
#include <vector>

// The lexical categories, with fixed codes. The report prints each one by a
// label that has the same text as its enumerator. The underlying type is
// fixed so that any int is a valid value; values outside KEYWORD..COMMENT
// print as "UNKNOWN".
enum tokenCategory : int {
  KEYWORD = 0,
  ID_NAME = 1,
  ASSIGNEMT_OP = 2,
  NUMERICAL_OP = 3,
  LOGICAL_OP = 4,
  RELATIONAL_OP = 5,
  NUMERICAL_LITERAL = 6,
  STRING_LITERAL = 7,
  COLON = 8,
  SEMICOLON = 9,
  COMMA = 10,
  LEFT_PARENTHESIS = 11,
  RIGHT_PARENTHESIS = 12,
  LEFT_CURLYBRACE = 13,
  RIGHT_CURLYBRACE = 14,
  COMMENT = 15,
  UNKNOWN = 16
};

// Replaces the contents of tokenVect with the tokens of one line, in order.
// The line ends at its first NUL byte. Tokens are never empty; a token that
// begins with a double quote is a string literal and may hold spaces, an
// unterminated literal is closed at the end of the line. Writes nothing.
LEXER_API void tokenizeLine(std::string line,
                            std::vector<std::string>& tokenVect);

// The same for a NUL-terminated character string, which is only read. The
// line is read whole before tokenVect is touched, so it may point into one
// of tokenVect's own strings.
LEXER_API void tokenizeLine(const char* line,
                            std::vector<std::string>& tokenVect);

// Replaces the contents of categoryVect with the category of each token of
// tokenVect, entry for entry. For every token that falls into no category it
// writes a notice on std::cout (a line end, "[", the token, "]", a line end)
// and records UNKNOWN.
LEXER_API void classifyTokens(const std::vector<std::string>& tokenVect,
                              std::vector<tokenCategory>& categoryVect);

// Tokenizes and classifies every program line in order. Afterwards both
// tables hold exactly one entry per line, at the line's index; what they held
// before is gone. The only output is the notices of classifyTokens.
LEXER_API void scanProgram(
    const std::vector<std::string>& linesOfStatements,
    std::vector<std::vector<std::string>>& vectOfTokenVects,
    std::vector<std::vector<tokenCategory>>& vectOfCategoryVects);

// Where a token stands in its line. Each byte of the spaced line the
// tokens are cut from comes from one byte of the line or from none: a
// separating space, and the closing quote given to an unterminated literal,
// from none; the one space that stands for a run of blanks from the last
// blank of the run; any other byte from the byte it copies. A token that
// came from no byte (a closing quote that stands alone) has the length of
// the line up to its first NUL as its column, and length 0. The spans of a
// line never overlap and rise from left to right.
struct tokenSpan {
  // Offset in its line of the first byte the token came from.
  std::size_t column;
  // Bytes of the line it covers, from that byte to the last it came from.
  std::size_t length;
};

// scanProgram that also fills a third table, parallel to the token table:
// entry i of line k is the span of token i of line k. The tables, notices
// and their order are those of the three-argument form.
LEXER_API void scanProgram(
    const std::vector<std::string>& linesOfStatements,
    std::vector<std::vector<std::string>>& vectOfTokenVects,
    std::vector<std::vector<tokenCategory>>& vectOfCategoryVects,
    std::vector<std::vector<tokenSpan>>& vectOfSpanVects);

// Prints the lexical report of the two tables on std::cout: for each line an
// empty line, a heading with the line's index, and one line per token with
// its index, its text and its category's label. When the tables differ in
// their numbers of entries, or a line's token and category vectors differ in
// length, it writes one message line instead and stops there.
LEXER_API void printLexicalInfo(
    const std::vector<std::vector<std::string>>& vectOfTokenVects,
    const std::vector<std::vector<tokenCategory>>& vectOfCategoryVects);

#endif  // LEXER_LEXER_H
