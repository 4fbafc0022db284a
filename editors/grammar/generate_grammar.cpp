// SPDX-License-Identifier: MIT
// generate_grammar.cpp - writes the TextMate grammar of the language
// (editors/vscode/syntaxes/lexer.tmLanguage.json) from the library's rule
// tables: the byte classes of the spacing rules and the exact-match
// literals. The build checks that the grammar in the tree is this program's
// output, so a change to the rules that is not carried into the grammar
// fails the tests.
//
//   generate_grammar [OUTPUT]   (standard output without OUTPUT)
//
// A TextMate grammar reads a line with regular expressions, from left to
// right, taking at each place the pattern that matches first. The library
// cuts a line in two steps: a string literal is copied whole from its
// opening quote to the next quote, and the spaced line is then split at
// spaces, a token that begins with a quote running to the next quote. The
// two steps agree (a token that begins with a quote is the whole literal)
// unless a byte that joins the next token (such as `_`) stands right before
// an opening quote: then the token that holds the quote ends at the first
// blank inside the literal, and the literal's closing quote may open a
// token that runs to the next literal's opening quote. The grammar follows
// both: outside literals by the byte classes, and inside a literal that a
// joined token opened by a region that lasts until the tokens are back in
// step or the line ends.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/rules.h"

namespace {

using namespace lexer_internal;

// The scope of each category, among the names that themes colour.
const char* scopeOf(tokenCategory category) {
  switch (category) {
    case KEYWORD: return "keyword.control.lexer";
    case ID_NAME: return "variable.other.lexer";
    case ASSIGNEMT_OP: return "keyword.operator.assignment.lexer";
    case NUMERICAL_OP: return "keyword.operator.arithmetic.lexer";
    case LOGICAL_OP: return "keyword.operator.logical.lexer";
    case RELATIONAL_OP: return "keyword.operator.comparison.lexer";
    case NUMERICAL_LITERAL: return "constant.numeric.lexer";
    case STRING_LITERAL: return "string.quoted.double.lexer";
    case COLON: return "punctuation.separator.colon.lexer";
    case SEMICOLON: return "punctuation.terminator.statement.lexer";
    case COMMA: return "punctuation.separator.comma.lexer";
    case LEFT_PARENTHESIS: return "punctuation.section.parens.begin.lexer";
    case RIGHT_PARENTHESIS: return "punctuation.section.parens.end.lexer";
    case LEFT_CURLYBRACE: return "punctuation.section.braces.begin.lexer";
    case RIGHT_CURLYBRACE: return "punctuation.section.braces.end.lexer";
    case COMMENT: return "comment.line.double-slash.lexer";
    case UNKNOWN: break;
  }
  return "invalid.illegal.unrecognised.lexer";
}

// One byte as it stands in a regular expression, inside a class or not.
std::string regexByte(unsigned char c) {
  if (isAsciiLetter(c) || isAsciiDigit(c)) return std::string(1, static_cast<char>(c));
  if (c > 0x20 && c < 0x7F) return std::string("\\") + static_cast<char>(c);
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
  return hex;
}

std::string regexText(std::string_view text) {
  std::string out;
  for (const char c : text) out += regexByte(static_cast<unsigned char>(c));
  return out;
}

// A class of the ASCII bytes for which `in` holds, as ranges; `negated`
// makes it the class of every other character, all of Unicode beyond ASCII
// included.
template <typename In>
std::string byteClass(In in, bool negated = false) {
  std::string out = negated ? "[^" : "[";
  for (unsigned c = 0; c < 0x80;) {
    if (!in(static_cast<unsigned char>(c))) {
      ++c;
      continue;
    }
    unsigned last = c;
    while (last + 1 < 0x80 && in(static_cast<unsigned char>(last + 1))) {
      ++last;
    }
    out += regexByte(static_cast<unsigned char>(c));
    if (last > c + 1) out += "-";
    if (last > c) out += regexByte(static_cast<unsigned char>(last));
    c = last + 1;
  }
  return out + "]";
}

unsigned char bitsOf(unsigned char c) { return kByteBits[c]; }
bool isBlank(unsigned char c) { return c != 0 && (bitsOf(c) & kBlankBit) != 0; }

// The pieces every pattern is made of.
struct pieces {
  std::string word;      // a byte of a word: letter, digit, point
  std::string joiner;    // a byte that joins the token after it
  std::string content;   // a byte inside a literal that no blank ends
  std::string blankNext; // lookahead: a blank follows (not the line's end)
  std::string base;      // a token that begins with no joiner and no quote
  std::string inLiteral; // the bytes up to the next quote or NUL
};

pieces makePieces() {
  pieces p;
  p.word = byteClass([](unsigned char c) { return (bitsOf(c) & kWordBit) != 0; });
  // Every byte not named by a rule joins, bytes of 0x80 or above among
  // them: a character beyond ASCII is a run of joining bytes.
  p.joiner = byteClass([](unsigned char c) { return (bitsOf(c) & kJoinsBit) != 0; });
  p.joiner.insert(1, "\\x{80}-\\x{10FFFF}");
  p.content = byteClass([](unsigned char c) { return c == 0 || c == '"' || isBlank(c); }, true);
  // The line feed is never inside a line: the tokenizer of the editor adds
  // it at the end.
  p.blankNext = "(?=" + byteClass([](unsigned char c) { return isBlank(c) && c != '\n'; }) + ")";
  p.inLiteral = byteClass([](unsigned char c) { return c == 0 || c == '"' || c == '\n'; }, true) +
                "*+";

  // A base token runs on while continuesInto says it does: words, runs of
  // one byte that continues into itself, a byte that continues into "="
  // followed by "=" and what that continues into, and the bytes that end
  // their token at once.
  std::vector<std::string> alternatives{p.word + "++"};
  std::string equalsFollows, endsAtOnce, equals;
  for (unsigned c = 1; c < 0x80; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const unsigned char bits = bitsOf(b);
    if ((bits & kEqualsBit) != 0) equals += regexByte(b);
  }
  for (unsigned c = 1; c < 0x80; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const unsigned char bits = bitsOf(b);
    if ((bits & kSameBit) != 0) alternatives.push_back(regexByte(b) + "++");
    if ((bits & kEqualsFollowsBit) != 0) equalsFollows += regexByte(b);
    if (bits == 0) endsAtOnce += regexByte(b);
  }
  alternatives.push_back("[" + equalsFollows + "]" + equals + "*+");
  alternatives.push_back("[" + endsAtOnce + "]");
  p.base = "(?:";
  for (std::size_t k = 0; k < alternatives.size(); ++k) {
    p.base += (k ? "|" : "") + alternatives[k];
  }
  p.base += ")";
  return p;
}

// What must not follow a literal's last byte for the token to end there.
std::string notContinued(std::string_view literal) {
  const auto last = static_cast<unsigned char>(literal.back());
  std::string set;
  for (unsigned c = 1; c < 0x80; ++c) {
    const auto next = static_cast<unsigned char>(c);
    if (continuesInto(bitsOf(last), bitsOf(next), last == next)) set += regexByte(next);
  }
  return set.empty() ? "" : "(?![" + set + "])";
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The patterns that give a token its category: the keywords, identifiers,
// numbers and exact literals, in the order of the rules. Outside literals a
// token ends where the spacing rules end it; inside a literal that a joined
// token opened, at a blank (one that reaches the line's end holds the
// closing quote the line lacks, and so has no category).
std::vector<std::string> categoryPatterns(const pieces& p, bool insideLiteral) {
  std::vector<std::string> out;
  const auto ending = [&](std::string_view literal) {
    return insideLiteral ? p.blankNext : notContinued(literal);
  };
  const std::string wordEnd = insideLiteral ? p.blankNext : "(?!" + p.word + ")";
  std::string keywords;
  for (const exactLiteral& literal : kExactLiterals) {
    if (literal.category != KEYWORD) continue;
    if (!keywords.empty()) keywords += '|';
    keywords += regexText(literal.text);
  }
  const std::string letter = byteClass([](unsigned char c) { return isAsciiLetter(c); });
  const std::string letterOrDigit =
      byteClass([](unsigned char c) { return isAsciiLetter(c) || isAsciiDigit(c); });
  const std::string digit = byteClass([](unsigned char c) { return isAsciiDigit(c); });
  out.push_back("{ \"match\": " + jsonString("(?:" + keywords + ")" + wordEnd) +
                ", \"name\": " + jsonString(scopeOf(KEYWORD)) + " }");
  out.push_back("{ \"match\": " + jsonString(letter + letterOrDigit + "*+" + wordEnd) +
                ", \"name\": " + jsonString(scopeOf(ID_NAME)) + " }");
  out.push_back("{ \"match\": " +
                jsonString("(?:" + digit + "++(?:\\." + digit + "*+)?+|\\." + digit + "++)" + wordEnd) +
                ", \"name\": " + jsonString(scopeOf(NUMERICAL_LITERAL)) + " }");
  for (const exactLiteral& literal : kExactLiterals) {
    if (literal.category == KEYWORD) continue;
    std::string scope = scopeOf(literal.category);
    std::string captures;
    if (literal.category == COMMENT) {
      captures = ", \"captures\": { \"0\": { \"name\": \"punctuation.definition.comment.lexer\" } }";
    }
    out.push_back("{ \"match\": " + jsonString(regexText(literal.text) + ending(literal.text)) +
                  ", \"name\": " + jsonString(scope) + captures + " }");
  }
  return out;
}

std::string patternList(const std::vector<std::string>& patterns, const char* indent) {
  std::string out = "[\n";
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    out += indent + std::string("  ") + patterns[k] + (k + 1 < patterns.size() ? ",\n" : "\n");
  }
  return out + indent + "]";
}

std::string grammar() {
  const pieces p = makePieces();
  const std::string invalid = scopeOf(UNKNOWN);
  const std::string string = scopeOf(STRING_LITERAL);
  const std::string quote = "\"";
  // The bytes of a joined token inside literals: its literal part, then
  // from each closing quote over joining bytes into the next literal.
  const std::string content = p.content + "*+";
  const std::string chain = quote + content + "(?:" + quote + p.joiner + "*+" + quote + content + ")*+";
  // ... and its end outside, after the last closing quote.
  const std::string outside = "(?:" + quote + p.joiner + "*+" + p.base + "?+)";
  const std::string stringCaptures =
      "\"captures\": { \"1\": { \"name\": \"punctuation.definition.string.begin.lexer\" }, "
      "\"2\": { \"name\": \"punctuation.definition.string.end.lexer\" } }";
  const std::string nul = "{ \"comment\": \"A NUL byte ends what the library reads of its line.\", "
                          "\"match\": \"\\\\x00.*+\" }";

  std::vector<std::string> top;
  top.push_back(nul);
  top.push_back("{ \"comment\": \"A string literal, closed by the line's end when it is not closed.\", "
                "\"match\": " + jsonString("(\")" + p.inLiteral + "(\")?") +
                ", \"name\": " + jsonString(string) + ", " + stringCaptures + " }");
  top.push_back("{ \"comment\": \"A token of joining bytes that runs into a string literal and ends "
                "at a blank inside it: the tokens of the literal, out of step, follow.\", "
                "\"begin\": " + jsonString(p.joiner + "++" + chain + p.blankNext) +
                ", \"beginCaptures\": { \"0\": { \"name\": " + jsonString(invalid) + " } }, "
                "\"end\": " + jsonString("(?:" + p.content + "++" + "(?:" + quote + p.joiner + "*+" + quote +
                                         content + ")*+" + outside + ")|$") +
                ", \"endCaptures\": { \"0\": { \"name\": " + jsonString(invalid) + " } }, "
                "\"patterns\": [ { \"include\": \"#out-of-step\" } ] }");
  top.push_back("{ \"comment\": \"A token that begins with joining bytes.\", "
                "\"match\": " + jsonString(p.joiner + "++(?:" + chain + outside + "?+|" + p.base + ")?+") +
                ", \"name\": " + jsonString(invalid) + " }");
  for (std::string& pattern : categoryPatterns(p, false)) top.push_back(std::move(pattern));
  top.push_back("{ \"comment\": \"Any other run of bytes that stay together.\", "
                "\"match\": " + jsonString(p.base) + ", \"name\": " + jsonString(invalid) + " }");

  std::vector<std::string> outOfStep;
  outOfStep.push_back(nul);
  outOfStep.push_back("{ \"comment\": \"A closing quote that opens a token: it runs to the next "
                      "opening quote.\", \"match\": " + jsonString("(\")" + p.inLiteral + "(\")") +
                      ", \"name\": " + jsonString(string) + ", " + stringCaptures + " }");
  outOfStep.push_back("{ \"match\": " + jsonString(quote + p.inLiteral) + ", \"name\": " +
                      jsonString(invalid) + " }");
  for (std::string& pattern : categoryPatterns(p, true)) outOfStep.push_back(std::move(pattern));
  outOfStep.push_back("{ \"comment\": \"Any other token inside the literal; one that reaches the "
                      "line's end holds the closing quote the line lacks.\", \"match\": " +
                      jsonString(p.content + "++(?:" + quote + p.joiner + "*+" + quote + content + ")*+(?!" +
                                 quote + ")") +
                      ", \"name\": " + jsonString(invalid) + " }");

  std::string out;
  out += "{\n";
  out += "  \"comment\": \"Generated from the library's rules by editors/grammar/generate_grammar.cpp; "
         "the tests check that it is current. Do not edit by hand.\",\n";
  out += "  \"name\": \"lexer\",\n";
  out += "  \"scopeName\": \"source.lexer\",\n";
  out += "  \"fileTypes\": [\"lx\"],\n";
  out += "  \"patterns\": " + patternList(top, "  ") + ",\n";
  out += "  \"repository\": {\n";
  out += "    \"out-of-step\": {\n      \"patterns\": " + patternList(outOfStep, "      ") + "\n    }\n";
  out += "  }\n}\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string text = grammar();
  if (argc < 2) {
    std::cout << text;
    return std::cout ? 0 : 1;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << text;
  return file ? 0 : 1;
}
