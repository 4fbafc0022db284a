// SPDX-License-Identifier: MIT
// lexer_spans.cpp - what the library makes of each line of a file, for the
// editors' tests: one JSON array a line, of [column, length, "CATEGORY",
// "text"] per token, columns and lengths in bytes of the line, the text as
// the report prints it (null where it is not UTF-8). Lines end as the
// Language Server Protocol ends them (a line feed, a carriage return, or
// both).
//
//   lexer_spans FILE
#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <lexer/lexer.h>

namespace {

// Whether the bytes are UTF-8 (shortest forms, no surrogates).
bool isUtf8(const std::string& text) {
  for (std::size_t k = 0; k < text.size();) {
    const auto lead = static_cast<unsigned char>(text[k]);
    const std::size_t size = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0             ? 3
                             : lead >= 0xF0 && lead < 0xF5             ? 4
                                                                        : 0;
    if (size == 0 || k + size > text.size()) return false;
    unsigned code = size == 1 ? lead : lead & (0x7FU >> size);
    for (std::size_t b = 1; b < size; ++b) {
      const auto next = static_cast<unsigned char>(text[k + b]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3FU);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[size] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    k += size;
  }
  return true;
}

// A JSON string of the token's bytes where they are UTF-8, else null.
std::string jsonText(const std::string& text) {
  if (!isUtf8(text)) return "null";
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cout << "usage: lexer_spans FILE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file.good() && !file.eof()) {
    std::cout << "lexer_spans: cannot read " << argv[1] << "\n";
    return 1;
  }
  flatTokenTable table;
  if (!scanText(text.data(), text.size(), ANY_LINE_END, table)) return 1;
  std::string out;
  for (std::size_t line = 0; line < table.lineCount(); ++line) {
    out += '[';
    for (std::size_t token = table.lineFirstTokens[line]; token < table.lineTokenEnd(line); ++token) {
      if (token != table.lineFirstTokens[line]) out += ',';
      out += '[' + std::to_string(table.tokenStarts[token] - table.lineStarts[line]) + ',' +
             std::to_string(table.tokenLengths[token]) + ",\"" + categoryLabel(table.category(token)) +
             "\"," + jsonText(tokenText(text.data(), table, token)) + ']';
    }
    out += "]\n";
  }
  std::cout << out;
  return std::cout ? 0 : 1;
}
