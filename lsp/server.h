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

// A document's semantic tokens, in the protocol's relative encoding: five
// numbers a token (line delta, start delta, length, type, modifiers).
std::vector<std::uint32_t> encodeSemanticTokens(const document& doc,
                                                positionEncoding encoding);

// The deepest nesting of arrays and objects a message may have.
inline constexpr int kMaxJsonDepth = 512;
// How many diagnostics one document publishes unless initialize's
// initializationOptions.maxDiagnostics says otherwise.
inline constexpr std::size_t kDefaultMaxDiagnostics = 1000;

class server {
 public:
  // Answers and notifications go to out as frames; the server's own
  // errors to log, one line each.
  server(std::ostream& out, std::ostream& log);

  // Handles one message body. Returns false once exit has come, or once a
  // write has failed.
  bool handle(const std::string& body);
  // The same with the body's string handed over: it is freed as soon as
  // what the message holds is out of it.
  bool handle(std::string&& body);
  // The status to end with: 0 when shutdown came and nothing failed.
  int exitStatus() const { return shutdown_ && !failed_ ? 0 : 1; }
  // Says on the log why the server stops reading; the status becomes 1.
  void fail(const std::string& why);
  // Writes one line on the log.
  void note(const std::string& what);
  // Tells the editor something it should show its user, and the log.
  void tell(const std::string& what);
  // Whether writing a message has failed: the server can no longer talk.
  bool writeFailed() const { return writeFailed_; }

  struct openDocument {
    explicit openDocument(const std::string& text) : doc(text) {}
    document doc;
    std::int64_t version = 0;

    // The semantic tokens last sent, by their id, and what changed since:
    // the lines [changedFirst, changedEnd) now stand where lines holding
    // oldTokens semantic tokens stood; they hold newTokens. Before and
    // after them every token is as sent (those after on other lines).
    std::string tokensId;
    bool tokensChanged = false;
    std::size_t changedFirst = 0, changedEnd = 0, oldTokens = 0, newTokens = 0;
    // After one edit: the numbers those lines and the token after them
    // had when sent.
    bool keptOldNumbers = false;
    std::vector<std::uint32_t> oldNumbers;

    // The diagnostics: how many unrecognised tokens there were when they
    // were last made, and the id of that set, for pull requests.
    std::size_t unknowns = 0;
    std::uint64_t diagnosticsId = 0;
    bool capped = false;
  };
  positionEncoding encoding() const { return encoding_; }
  // The open documents, by URI.
  const std::map<std::string, openDocument>& documents() const { return documents_; }

 private:
  bool handleMessage(const std::string& body, std::string* owned);
  void request(const nlohmann::json& id, const std::string& method,
               const nlohmann::json& params);
  void notification(const std::string& method, const nlohmann::json& params);
  nlohmann::json initialize(const nlohmann::json& params);
  std::string semanticTokens(const nlohmann::json& params, bool delta);
  std::string semanticRange(const nlohmann::json& params);
  nlohmann::json hover(const nlohmann::json& params);
  std::string pullDiagnostics(const nlohmann::json& params);
  nlohmann::json documentHighlight(const nlohmann::json& params);
  nlohmann::json completion(const nlohmann::json& params);
  nlohmann::json documentSymbol(const nlohmann::json& params);
  nlohmann::json foldingRange(const nlohmann::json& params);
  void didOpen(const nlohmann::json& params);
  void didChange(const nlohmann::json& params);
  void didClose(const nlohmann::json& params);
  // The document's diagnostics as the items of a JSON array.
  std::string diagnosticItems(const std::string& uri, openDocument& open);
  void publishDiagnostics(const std::string& uri, openDocument& open);
  openDocument& opened(const nlohmann::json& params);

  void replyError(const nlohmann::json& id, int code, const std::string& message);
  void send(const nlohmann::json& message);
  void sendText(const std::string& body);

  std::ostream& out_;
  std::ostream& log_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool failed_ = false;
  bool writeFailed_ = false;
  bool pullDiagnostics_ = false;
  std::size_t maxDiagnostics_ = kDefaultMaxDiagnostics;
  positionEncoding encoding_ = positionEncoding::utf16;
  std::uint64_t nextResultId_ = 1;
  std::uint64_t nextDiagnosticsId_ = 1;
  std::map<std::string, openDocument> documents_;
};

// Reads frames from in and hands each to session until exit or the end of
// the input. Returns the process's exit status.
int runServer(std::istream& in, server& session);
// The same with a server of its own writing on out and log.
int runServer(std::istream& in, std::ostream& out, std::ostream& log);

}  // namespace lexer_lsp

#endif  // LEXER_LSP_SERVER_H
