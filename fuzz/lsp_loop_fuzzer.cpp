// SPDX-License-Identifier: MIT
// lsp_loop_fuzzer.cpp - the language server's message loop on arbitrary
// bytes.
//
// An input that begins with the byte 0xFF is a list of message bodies
// separated by 0xFF bytes (which no JSON text holds), each framed here with
// its right length, so that the fuzzer reaches the requests and edits
// behind the frames; any other input is read as the raw byte stream.
//
// Checks: the loop ends; everything it writes is whole frames, each a JSON
// object of JSON-RPC 2.0; its log is whole lines; and every open document,
// after whatever edits it went through, has exactly the lines, tokens,
// categories and spans of a document opened fresh with its text, and the
// counts kept block by block (unrecognised and semantic tokens) are that
// document's.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lsp/document.h"
#include "lsp/server.h"

namespace {

std::string framed(std::string_view bodies) {
  std::string stream;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bodies.find('\xff', start);
    const std::string_view body =
        bodies.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    stream += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    stream += body;
    if (end == std::string_view::npos) return stream;
    start = end + 1;
  }
}

void checkFrames(const std::string& output) {
  std::size_t at = 0;
  while (at < output.size()) {
    const std::string_view rest(output.data() + at, output.size() - at);
    const std::string_view head = "Content-Length: ";
    FUZZ_CHECK(rest.substr(0, head.size()) == head);
    const std::size_t end = rest.find("\r\n\r\n");
    FUZZ_CHECK(end != std::string_view::npos);
    const std::size_t length = std::stoul(std::string(rest.substr(head.size(), end - head.size())));
    FUZZ_CHECK(end + 4 + length <= rest.size());
    const nlohmann::json message =
        nlohmann::json::parse(rest.substr(end + 4, length), nullptr, false);
    FUZZ_CHECK(message.is_object());
    FUZZ_CHECK(message.value("jsonrpc", "") == "2.0");
    at += end + 4 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string input =
      !bytes.empty() && bytes[0] == '\xff' ? framed(bytes.substr(1)) : std::string(bytes);
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream log;
  lexer_lsp::server session(out, log);
  const int status = lexer_lsp::runServer(in, session);
  FUZZ_CHECK(status == 0 || status == 1);
  checkFrames(out.str());
  const std::string logged = log.str();
  FUZZ_CHECK(logged.empty() || logged.back() == '\n');

  for (const auto& [uri, open] : session.documents()) {
    const lexer_lsp::document& doc = open.doc;
    const lexer_lsp::document fresh(doc.text());
    FUZZ_CHECK(fresh.lineCount() == doc.lineCount());
    FUZZ_CHECK(fresh.unknownCount() == doc.unknownCount());
    FUZZ_CHECK(fresh.semanticTotal() == doc.semanticTotal());
    for (std::size_t line = 0; line < doc.lineCount(); ++line) {
      FUZZ_CHECK(fresh.line(line) == doc.line(line));
      FUZZ_CHECK(fresh.tokenCount(line) == doc.tokenCount(line));
      for (std::size_t k = 0; k < doc.tokenCount(line); ++k) {
        const lexer_lsp::lineToken a = fresh.token(line, k), b = doc.token(line, k);
        FUZZ_CHECK(a.column == b.column && a.length == b.length && a.category == b.category);
      }
    }
  }
  return 0;
}
