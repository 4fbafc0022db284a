// SPDX-License-Identifier: MIT
// lsp_session.h - runs the server's message loop in-process on a byte
// stream and splits what it wrote back into messages.
#ifndef LEXER_LSP_TEST_LSP_SESSION_H
#define LEXER_LSP_TEST_LSP_SESSION_H

#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/server.h"

namespace lsptest {

using nlohmann::json;

// Builds JSON-RPC messages, frames them and feeds them to the server's loop over string streams.
// run joins framed messages and hands them to runBytes, which takes raw bytes so that broken input
// can be sent too. runBytes keeps status, output and log in a session and has messagesOf cut the
// output into messages, which a test then looks up by id or by method. decode turns relative
// semantic tokens into absolute positions, so expected tokens can be written as plain lines and
// columns.
inline std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
inline std::string frame(const json& message) { return frame(message.dump()); }

inline json request(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
inline json notification(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
// initialize, offering these position encodings (none: the field is left out).
inline json initialize(const std::vector<std::string>& encodings = {}) {
  json capabilities = json::object();
  if (!encodings.empty()) capabilities["general"]["positionEncodings"] = encodings;
  return request(1, "initialize", {{"capabilities", capabilities}});
}
inline json didOpen(const std::string& uri, const std::string& text, int version = 1) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "lx"}, {"version", version}, {"text", text}}}});
}
// Replaces the text from l1:c1 up to l2:c2; equal ends make it an insertion, an empty text a
// deletion. The extra braces around the change make contentChanges an array of one object.
inline json edit(const std::string& uri, int version, std::size_t l1, std::size_t c1,
                 std::size_t l2, std::size_t c2, const std::string& text) {
  return notification(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", version}}},
       {"contentChanges",
        {{{"range", {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}}},
          {"text", text}}}}});
}
inline json textDocument(const std::string& uri) { return {{"textDocument", {{"uri", uri}}}}; }

struct session {
  int status = -1;
  std::string output;
  std::string log;
  std::vector<json> messages;

  // The answer to the request with this id; null when there is none.
  json answer(int id) const {
    // A message that has a method is passed over even if its id matches: it would be a request
    // from the server, not an answer.
    for (const json& message : messages)
      if (message.contains("id") && message["id"] == id && !message.contains("method")) return message;
    return nullptr;
  }
  std::vector<json> notifications(const std::string& method) const {
    std::vector<json> found;
    for (const json& message : messages)
      if (message.value("method", "") == method) found.push_back(message);
    return found;
  }
};

// Splits the server's output into its messages, failing the test on any
// byte that is not part of a well-formed frame.
inline std::vector<json> messagesOf(const std::string& output) {
  std::vector<json> messages;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::string head = "Content-Length: ";
    const std::size_t end = output.find("\r\n\r\n", at);
    // The header must stand exactly at this byte, so a stray byte between two frames is reported
    // and not skipped. Leaving the loop keeps the messages read so far.
    if (output.compare(at, head.size(), head) != 0 || end == std::string::npos) {
      ADD_FAILURE() << "not a frame at byte " << at << ": " << output.substr(at, 60);
      break;
    }
    // The length counts the body alone. With "Content-Length: 17" at byte 0, end is 18, the body
    // starts at 22 and the next frame at 39.
    const std::size_t length = std::stoul(output.substr(at + head.size(), end - at - head.size()));
    messages.push_back(json::parse(output.substr(end + 4, length)));
    EXPECT_EQ(messages.back().value("jsonrpc", ""), "2.0");
    at = end + 4 + length;
  }
  return messages;
}

inline session runBytes(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream log;
  session result;
  result.status = lexer_lsp::runServer(in, out, log);
  result.output = out.str();
  result.log = log.str();
  result.messages = messagesOf(result.output);
  return result;
}

inline session run(const std::vector<json>& messages) {
  std::string input;
  for (const json& message : messages) input += frame(message);
  return runBytes(input);
}

// The relative semantic tokens decoded to absolute ones.
struct decodedToken {
  std::size_t line, start, length;
  std::string type;
  bool operator==(const decodedToken&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const decodedToken& t) {
  return out << t.line << ':' << t.start << '+' << t.length << ' ' << t.type;
}
inline std::vector<decodedToken> decode(const json& data) {
  std::vector<decodedToken> tokens;
  std::size_t line = 0, start = 0;
  for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
    const std::size_t deltaLine = data[i], deltaStart = data[i + 1];
    // A start is relative to the token before only on the same line: deltas 0,2 then 0,3 give
    // columns 2 and 5, and 1,4 after them gives column 4 of the next line.
    start = deltaLine == 0 ? start + deltaStart : deltaStart;
    line += deltaLine;
    tokens.push_back({line, start, data[i + 2], lexer_lsp::tokenTypes().at(data[i + 3])});
  }
  return tokens;
}

}  // namespace lsptest

#endif  // LEXER_LSP_TEST_LSP_SESSION_H
