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
// scanText does what scanProgram does for a program given as one text, into
// the flat token table, quietly; the functions after it read the table
// back: token texts, notices, report blocks, labels and reasons.
//
// Every operation clears its output containers before it fills them. Every
// line the library writes ends with a line feed followed by a flush of
// std::cout, so a caller may capture the output by swapping std::cout's
// stream buffer.
//
// A std::cout in error takes nothing and changes nothing else: the tables
// are filled as ever. A write to std::cout that throws (std::ios::failure,
// when its exceptions() hold badbit, or whatever its stream buffer throws),
// like memory that runs out, goes on to the caller; classifyTokens and
// scanProgram then leave the tables they were filling empty, never half
// filled.
//
// Calls on separate tables may run at once in separate threads: besides
// its tables, a call shares nothing but a constant table built once, on
// first use, and std::cout. The notices of all threads go to std::cout,
// where their lines may interleave; the stream's buffer must then be one
// that several threads may write at once, as the standard output's own is
// while it stays synchronised with C's stdio (the default).
#ifndef LEXER_LEXER_H
#define LEXER_LEXER_H

// The version of this library, as a number of the form MMmmpp too, so that
// `#if LEXER_VERSION >= 10100` tests for 1.1.0 or newer. The build reads the
// version from the three lines below; they are its one source.
#define LEXER_VERSION_MAJOR 1
#define LEXER_VERSION_MINOR 3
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
#include <cstdint>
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
// and records UNKNOWN. A notice whose write throws leaves categoryVect
// empty.
LEXER_API void classifyTokens(const std::vector<std::string>& tokenVect,
                              std::vector<tokenCategory>& categoryVect);

// Tokenizes and classifies every program line in order. Afterwards both
// tables hold exactly one entry per line, at the line's index; what they held
// before is gone. The only output is the notices of classifyTokens. The
// lines may be one of vectOfTokenVects' own entries, as in
// scanProgram(tokens[0], tokens, categories): they are then copied before
// the tables are touched, and the tables are those of the lines as they
// were. A notice whose write throws leaves both tables empty.
//
// The tables take, for each token, a std::string and a tokenCategory (36
// bytes with 64-bit libstdc++, 28 with libc++ or 32-bit libstdc++), and the
// token's bytes besides where the string cannot hold them in itself (past
// 15 bytes with libstdc++); for each line, a std::vector in each table
// (three pointers: 24 bytes in a 64-bit build), whose entries are one block
// of exactly their number, or none for a line without tokens. While it
// runs, a scan holds at most 176 KiB more (its buffer and bit planes), and
// the copy of lines that are an entry of the token table. A line of 64 MiB
// of `;` makes 2.4 GB of tables, and the console program that reads it
// peaks at 2.43 GB resident, 37 bytes a token in all.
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
// and their order are those of the three-argument form, and so is what it
// does when the lines are an entry of vectOfTokenVects or a write throws
// (all three tables are left empty). The span table adds a tokenSpan for
// each token (16 bytes in a 64-bit build, 8 in a 32-bit one) and a vector
// for each line.
LEXER_API void scanProgram(
    const std::vector<std::string>& linesOfStatements,
    std::vector<std::vector<std::string>>& vectOfTokenVects,
    std::vector<std::vector<tokenCategory>>& vectOfCategoryVects,
    std::vector<std::vector<tokenSpan>>& vectOfSpanVects);

// The flat token table: the analysis of a whole program given as one text,
// in five flat arrays that point into the text and copy none of it. Per
// token its start, its length (the bytes it covers, as tokenSpan's) and its
// category, in text order over all lines: 9 bytes a token. Per line where
// it starts and its first token: 8 bytes a line. A line's tokens run from
// its first token up to the next line's first (the last line's up to the
// end of the table). A table that is scanned again reuses its room and
// allocates nothing once it has grown.
//
// A worked example: the text «x = "a b», a carriage return, a line feed and
// «y=@» (13 bytes), scanned with LINE_FEED_ENDS, has two lines:
//
//   token  start  length  category      tokenText
//   0      0      1       ID_NAME       x
//   1      2      1       ASSIGNEMT_OP  =
//   2      4      4       STRING_LITERAL «"a b"» (its closing quote added)
//   3      10     1       ID_NAME       y
//   4      11     1       ASSIGNEMT_OP  =
//   5      12     1       UNKNOWN       @
//
//   line   start  first token
//   0      0      0          (the carriage return belongs to the line end)
//   1      10     3
//
// On every line the starts less the line's start, the lengths and the
// categories are those of the four-argument scanProgram on the same line.
struct flatTokenTable {
  std::vector<std::uint32_t> tokenStarts;   // offset in the text
  std::vector<std::uint32_t> tokenLengths;  // bytes of the text covered
  std::vector<std::uint8_t> tokenCategories;  // a tokenCategory each
  std::vector<std::uint32_t> lineStarts;       // offset in the text
  std::vector<std::uint32_t> lineFirstTokens;  // index of its first token
  std::size_t textSize = 0;  // of the text scanned
  // The scanner's working room (up to 176 KB: a text's bytes 128 KB at a
  // time and three bits a byte), kept with the table so that a reused
  // table allocates nothing; not part of the result.
  std::vector<std::uint64_t> scannerRoom;

  std::size_t tokenCount() const { return tokenStarts.size(); }
  std::size_t lineCount() const { return lineStarts.size(); }
  tokenCategory category(std::size_t token) const {
    return static_cast<tokenCategory>(tokenCategories[token]);
  }
  // One past the last token of a line.
  std::size_t lineTokenEnd(std::size_t line) const {
    return line + 1 < lineFirstTokens.size() ? lineFirstTokens[line + 1]
                                             : tokenStarts.size();
  }
};

// Where the lines of a text end, for scanText.
enum lineEndRule : int {
  // A line feed, and a carriage return just before it belongs to the line
  // end, as at the console; any other carriage return is in its line.
  LINE_FEED_ENDS = 0,
  // A line feed, a carriage return, or the two as one line end, as the
  // Language Server Protocol counts lines.
  ANY_LINE_END = 1
};

// Fills the table with the analysis of the `size` bytes at `text`, which
// are only read: nothing beyond them, so no slack after them is needed.
// Every line end ends a line, and what follows the last one (nothing, when
// the text ends with a line end) is one more line: a text has one line more
// than it has line ends. A NUL byte ends what the analysis sees of its
// line, as it does for tokenizeLine. Writes nothing, not even the notices.
// Returns false, the table emptied, for a text of 2^32 bytes or more, which
// 32-bit offsets cannot address.
LEXER_API bool scanText(const char* text, std::size_t size,
                        lineEndRule lineEnds, flatTokenTable& table);

// The text of a token of the table, as the report prints it and
// scanProgram stores it: a string literal's white space as spaces, and the
// closing quote an unterminated literal is given. `text` is the text the
// table was scanned from. It reads the token's own bytes, and, for a token
// that begins with a double quote or ends its line, its line up to it, to
// count the quotes before it; only when that quote closes a literal (on a
// line with a byte that joins a quote after it into its token) is the line
// scanned again whole.
LEXER_API std::string tokenText(const char* text, const flatTokenTable& table,
                                std::size_t token);

// Appends to `out` the texts of tokens first up to end (not included) of
// the table (first <= end <= tokenCount()), one after the other, each as
// tokenText gives it, and pushes onto `starts` where each begins in `out`.
// For many tokens of a line it counts the line's quotes once, where
// tokenText counts them up to each token that begins with a quote.
LEXER_API void appendTokenTexts(const char* text, const flatTokenTable& table,
                                std::size_t first, std::size_t end,
                                std::string& out,
                                std::vector<std::size_t>& starts);

// Appends to `out` the notices that scanProgram writes on std::cout for the
// unrecognised tokens of one line of the table, the same bytes: for each, a
// line feed, "[", the token's text, "]" and a line feed.
LEXER_API void appendNotices(const char* text, const flatTokenTable& table,
                             std::size_t line, std::string& out);

// Appends to `out` the report block that printLexicalInfo prints for one
// line of the table, numbered `index` (the report numbers its lines from 0
// in the order it is given them), the same bytes.
LEXER_API void appendLineReport(const char* text, const flatTokenTable& table,
                                std::size_t line, std::size_t index,
                                std::string& out);

// The label the report prints for a category: its enumerator's text, and
// "UNKNOWN" for any value outside KEYWORD..COMMENT.
LEXER_API const char* categoryLabel(tokenCategory category);

// Why a token is unrecognised, as one short sentence, such as "an
// identifier cannot begin with `_`" or "`@` is no character of the
// language"; empty for a token that has a category. The token is its text
// as the report prints it. A sentence names a byte in backquotes when it is
// printable ASCII other than the backquote, else as "byte 0xE9". The
// sentences, by the token's first byte:
//   "        a lone `"` is no string literal
//            a string literal needs its closing `"`
//   _        an identifier cannot begin with `_`
//   no class `@` is no character of the language
//   letter   an identifier holds only letters and digits, not `.`
//   digit .  a number holds only digits and a point, not `a`
//            a number has one point at most
//            the lone `.` is no number
//   operator `&` stands only as `&&` (and `|` as `||`)
//            no operator or comment marker is longer than two characters
//            `!=` is no operator of the language
//            an operator cannot hold `5`
//   blank    a token begins with no white space or NUL
LEXER_API std::string unrecognisedReason(const std::string& token);

// Prints the lexical report of the two tables on std::cout: for each line an
// empty line, a heading with the line's index, and one line per token with
// its index, its text and its category's label. When the tables differ in
// their numbers of entries, or a line's token and category vectors differ in
// length, it writes one message line instead and stops there. A write that
// throws stops the report there; the lines written before it stay written.
LEXER_API void printLexicalInfo(
    const std::vector<std::vector<std::string>>& vectOfTokenVects,
    const std::vector<std::vector<tokenCategory>>& vectOfCategoryVects);

#endif  // LEXER_LEXER_H
