// SPDX-License-Identifier: MIT
// reason.cpp - why a token is unrecognised, in one sentence, read from the
// byte classes and the category rules of rules.h.
//
// A token falls into no category for the first of these that holds, tried
// by its first byte:
//   a quote         alone, or with no closing quote at its end
//   no class        its first byte is of no class (the underscore, which
//                   some languages let begin a name, said apart)
//   a letter        a byte that is no letter or digit follows
//   a digit, "."    a byte that is no digit or point follows; more than one
//                   point; the point alone
//   an operator     "&" or "|" alone; three or more operator bytes; two
//                   that are no operator; a byte of no operator after it
#include <cstddef>
#include <string>
#include <string_view>

#include "lexer/lexer.h"
#include "lexer/rules.h"

namespace {

using namespace lexer_internal;

bool isOperatorByte(unsigned char c) {
  const unsigned char bits = kByteBits[c];
  return c != '\0' &&
         (bits & (kBlankBit | kWordBit | kQuoteBit | kJoinsBit)) == 0;
}

// A byte as a sentence names it: in backquotes when it is printable ASCII
// (but the backquote), else by its code.
std::string named(unsigned char c) {
  std::string name;
  if (c > 0x20 && c < 0x7F && c != '`') {
    name.append("`").append(1, static_cast<char>(c)).append("`");
  } else {
    constexpr char kHex[] = "0123456789ABCDEF";
    name.append("byte 0x").append(1, kHex[c >> 4]).append(1, kHex[c & 15]);
  }
  return name;
}

// The first byte from `from` on that `keeps` does not hold for, or npos.
template <typename Keeps>
std::size_t firstNot(std::string_view token, std::size_t from, Keeps keeps) {
  for (std::size_t k = from; k < token.size(); ++k) {
    if (!keeps(static_cast<unsigned char>(token[k]))) return k;
  }
  return std::string_view::npos;
}

std::string reasonOf(std::string_view token) {
  const auto first = static_cast<unsigned char>(token[0]);
  const unsigned char bits = kByteBits[first];
  const auto byteAt = [token](std::size_t k) {
    return named(static_cast<unsigned char>(token[k]));
  };
  if (first == '"') {
    return token.size() == 1 ? "a lone `\"` is no string literal"
                             : "a string literal needs its closing `\"`";
  }
  if (first == '_') return "an identifier cannot begin with `_`";
  if (first != '\0' && (bits & kJoinsBit) != 0) {
    return named(first) + " is no character of the language";
  }
  if (isAsciiLetter(first)) {
    const std::size_t at = firstNot(token, 1, [](unsigned char c) {
      return isAsciiLetter(c) || isAsciiDigit(c);
    });
    if (at != std::string_view::npos) {
      return "an identifier holds only letters and digits, not " + byteAt(at);
    }
  } else if (isAsciiDigit(first) || first == '.') {
    const std::size_t at = firstNot(token, 0, [](unsigned char c) {
      return isAsciiDigit(c) || c == '.';
    });
    if (at != std::string_view::npos) {
      return "a number holds only digits and a point, not " + byteAt(at);
    }
    if (token == ".") return "the lone `.` is no number";
    return "a number has one point at most";
  } else if (isOperatorByte(first)) {
    const std::size_t at = firstNot(token, 1, isOperatorByte);
    if (at != std::string_view::npos) {
      return "an operator cannot hold " + byteAt(at);
    }
    if (token == "&") return "`&` stands only as `&&`";
    if (token == "|") return "`|` stands only as `||`";
    if (token.size() > 2) {
      return "no operator or comment marker is longer than two characters";
    }
    std::string sentence = "`";
    sentence.append(token).append("` is no operator of the language");
    return sentence;
  } else if ((bits & kBlankBit) != 0) {
    return "a token begins with no white space or NUL";
  }
  return "no rule of the language takes this token";
}

}  // namespace

std::string unrecognisedReason(const std::string& token) {
  if (token.empty() || categoryOf(token) != UNKNOWN) return {};
  return reasonOf(token);
}
