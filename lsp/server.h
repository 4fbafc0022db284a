// SPDX-License-Identifier: MIT
// server.h - the language server: the protocol's messages in, its answers
// and notifications out, over the base protocol's frames.
#ifndef LEXER_LSP_SERVER_H
#define LEXER_LSP_SERVER_H

#include <cstdint>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "lsp/document.h"

namespace lexer_lsp {

// The semantic token types of the legend, in the order of their indices.
const std::vector<std::string>& tokenTypes();
// The legend index of a category's semantic token type, or -1 for the
// categories that get no semantic token (punctuation, unrecognised).
int tokenTypeOf(tokenCategory category);

// A document's semantic tokens, in the protocol's relative encoding: five
// numbers a token (line delta, start delta, length, type, modifiers).
std::vector<std::uint32_t> encodeSemanticTokens(const document& doc,
                                                positionEncoding encoding);

// The same numbers, kept up to date edit by edit: an edit re-encodes its
// own lines, and of the tokens after them only the first changes (its line
// delta), so the cost of an edit does not grow with the document past
// moving the numbers after it.
class semanticTokensCache {
 public:
  void rebuild(const document& doc, positionEncoding encoding);
  // After doc.replace() gave touched; the cache held doc's tokens before.
  void update(const document& doc, positionEncoding encoding, touchedLines touched);
  const std::vector<std::uint32_t>& data() const { return data_; }

 private:
  std::vector<std::uint32_t> data_;
  // Entry i: the index of line i's first token; one entry more at the end,
  // the number of tokens.
  std::vector<std::size_t> firstToken_;
};

class server {
 public:
  // Answers and notifications go to out as frames; the server's own
  // errors to log, one line each.
  server(std::ostream& out, std::ostream& log);

  // Handles one message body. Returns false once exit has come.
  bool handle(const std::string& body);
  // The status to end with: 0 when shutdown came and nothing failed.
  int exitStatus() const { return shutdown_ && !failed_ ? 0 : 1; }
  // Says on the log why the server stops reading; the status becomes 1.
  void fail(const std::string& why);
  // Writes one line on the log.
  void note(const std::string& what);

  struct openDocument {
    explicit openDocument(const std::string& text) : doc(text) {}
    document doc;
    std::int64_t version = 0;
    // The document's semantic tokens, once asked for.
    semanticTokensCache semantic;
    bool semanticKept = false;
    // Each line's diagnostics as JSON text, the objects separated by
    // commas, made for the line number in madeFor: a line keeps its text
    // until it is scanned again or moves.
    struct lineDiagnostics {
      std::string text;
      std::size_t madeFor = static_cast<std::size_t>(-1);
    };
    std::vector<lineDiagnostics> diagnostics;
    // The last semantic tokens sent, and the id they were sent under, for
    // the delta request.
    std::string resultId;
    std::vector<std::uint32_t> tokens;
  };
  positionEncoding encoding() const { return encoding_; }
  // The open documents, by URI.
  const std::map<std::string, openDocument>& documents() const { return documents_; }

 private:

  void request(const nlohmann::json& id, const std::string& method,
               const nlohmann::json& params);
  void notification(const std::string& method, const nlohmann::json& params);
  nlohmann::json initialize(const nlohmann::json& params);
  nlohmann::json semanticTokens(const nlohmann::json& params, bool delta);
  nlohmann::json hover(const nlohmann::json& params);
  void didOpen(const nlohmann::json& params);
  void didChange(const nlohmann::json& params);
  void didClose(const nlohmann::json& params);
  void publishDiagnostics(const std::string& uri, openDocument& open);
  openDocument& opened(const nlohmann::json& params);

  void replyError(const nlohmann::json& id, int code, const std::string& message);
  void send(const nlohmann::json& message);

  std::ostream& out_;
  std::ostream& log_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool failed_ = false;
  positionEncoding encoding_ = positionEncoding::utf16;
  std::uint64_t nextResultId_ = 1;
  // Set while the answer being made is a document's whole semantic tokens,
  // whose numbers are written into it as it is sent.
  bool wholeTokens_ = false;
  const openDocument* tokensAnswered_ = nullptr;
  std::map<std::string, openDocument> documents_;
};

// Reads frames from in and hands each to session until exit or the end of
// the input. Returns the process's exit status.
int runServer(std::istream& in, server& session);
// The same with a server of its own writing on out and log.
int runServer(std::istream& in, std::ostream& out, std::ostream& log);

}  // namespace lexer_lsp

#endif  // LEXER_LSP_SERVER_H
