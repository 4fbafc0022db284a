// SPDX-License-Identifier: MIT
// reference_tokens.cpp - prints the reference lexer's tokens of a file as
// JSON, for the client tests to check the server's answers against.
//
//   lsp_reference_tokens FILE
//
// The file is cut into lines as the protocol cuts a document (a line feed,
// a carriage return and line feed, or a lone carriage return ends a line;
// the text after the last line end is a line too, empty or not). The output
// is an array with one entry per line, each an array of the line's tokens
// as [column, length, category code, text], column and length in bytes.
#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/reference_lexer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lsp_reference_tokens FILE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "lsp_reference_tokens: cannot read " << argv[1] << '\n';
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  nlohmann::json table = nlohmann::json::array();
  for (const std::string& line : lines) {
    nlohmann::json tokens = nlohmann::json::array();
    const std::vector<std::string> texts = reference::tokens(line.c_str());
    const std::vector<tokenSpan> spans = reference::spans(line.c_str());
    for (std::size_t k = 0; k < texts.size(); ++k) {
      tokens.push_back({spans[k].column, spans[k].length,
                        static_cast<int>(reference::categoryOf(texts[k])), texts[k]});
    }
    table.push_back(std::move(tokens));
  }
  std::cout << table.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  return 0;
}
