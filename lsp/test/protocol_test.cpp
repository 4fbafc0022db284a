// SPDX-License-Identifier: MIT
// The message loop in-process: the lifecycle, the protocol's errors, the
// frames, and what the server answers about a document.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lsp/framing.h"
#include "lsp_session.h"

namespace {

using namespace lsptest;

// Checks the server by what it writes: lifecycle and exit status, error codes, framing, and the
// tokens, diagnostics, hovers and other answers about a document. Many tests send a whole
// conversation through run or runBytes and look at the session afterwards. Those that inspect the
// server's own document, or need an earlier answer to make the next request, build a
// lexer_lsp::server and call handle message by message, emptying the output stream where only the
// newest messages count. Such a server must be sent initialize first, since requests before it are
// refused and an open before it is dropped.
const std::string kUri = "file:///work/a.lx";

// A diagnostic's message is "unrecognised token `TEXT`: REASON", the
// reason the library gives for TEXT.
std::string withoutReason(const std::string& message) {
  // The last separator is taken, so a token that itself holds a backquote, colon and blank is kept
  // whole. The + 1 keeps the closing backquote and drops the colon and the reason. A message
  // without a separator comes back unchanged, which endsWithItsReason uses to tell that the reason
  // is absent.
  const std::size_t colon = message.rfind("`: ");
  return colon == std::string::npos ? message : message.substr(0, colon + 1);
}
// Cuts the token out of the message and asks the library for its reason again, so no reason is
// spelled out in these tests and a reworded one needs no change here. An empty reason counts as a
// failure, as does a message that stops after the token.
bool endsWithItsReason(const std::string& message) {
  const std::string head = withoutReason(message);
  const std::string prefix = "unrecognised token `";
  if (head.rfind(prefix, 0) != 0 || head.size() == message.size()) return false;
  // The - 1 leaves off the closing backquote. For the token _x the prefix has 20 characters and
  // head 23, so two characters are taken from position 20.
  const std::string token = head.substr(prefix.size(), head.size() - prefix.size() - 1);
  const std::string reason = unrecognisedReason(token);
  return !reason.empty() && message == head + ": " + reason;
}

// The params are an explicit null here and not the default empty object, so each test that shuts
// the server down also shows that null params are accepted.
json shutdownRequest(int id) { return request(id, "shutdown", nullptr); }
json exitNotification() { return notification("exit", nullptr); }

struct lifecycleCase {
  const char* name;
  std::vector<json> messages;
  int status;
};

TEST(Lifecycle, EndsWithTheStatusShutdownAndExitGive) {
  // Status 0 needs an answered shutdown; whether exit or the end of the input then stops the loop
  // makes no difference. The empty list sends no byte at all. The log stays empty in each case,
  // because input that ends between two messages is a normal end, unlike input that ends inside a
  // frame.
  const std::vector<lifecycleCase> cases = {
      {"shutdown then exit", {initialize(), shutdownRequest(2), exitNotification()}, 0},
      {"exit alone", {initialize(), exitNotification()}, 1},
      {"exit before initialize", {exitNotification()}, 1},
      {"shutdown, then the input ends", {initialize(), shutdownRequest(2)}, 0},
      {"the input ends without shutdown", {initialize()}, 1},
      {"nothing at all", {}, 1},
  };
  for (const lifecycleCase& c : cases) {
    const session s = run(c.messages);
    EXPECT_EQ(s.status, c.status) << c.name;
    EXPECT_EQ(s.log, "") << c.name;
  }
}

TEST(Lifecycle, ReadsNothingAfterExit) {
  const session s = run({initialize(), shutdownRequest(2), exitNotification(),
                         request(3, "textDocument/hover", textDocument(kUri))});
  EXPECT_EQ(s.status, 0);
  // The two are the answers to initialize and shutdown. A loop that read on after exit would write
  // a third message for the hover, even if only an error.
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_TRUE(s.answer(3).is_null());
}

TEST(Lifecycle, InitializeOffersUtf8OnlyWhenTheClientListsIt) {
  // The order of the client's list does not count: utf-8 is chosen wherever it stands, even after
  // utf-16. Without it the answer is utf-16, the protocol's default, also when the client offers
  // nothing.
  const struct {
    std::vector<std::string> offered;
    const char* chosen;
  } cases[] = {{{}, "utf-16"},
               {{"utf-16"}, "utf-16"},
               {{"utf-32", "utf-8"}, "utf-8"},
               {{"utf-16", "utf-8"}, "utf-8"}};
  for (const auto& c : cases) {
    const json capabilities = run({initialize(c.offered)}).answer(1)["result"]["capabilities"];
    EXPECT_EQ(capabilities["positionEncoding"], c.chosen);
    // 2 is the protocol's incremental sync. The client then sends ranges with its changes, as the
    // edit helper does.
    EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);
    // The order matters as much as the names: a token carries its type as an index into this list,
    // so moving an entry would recolour tokens in the editor.
    EXPECT_EQ(capabilities["semanticTokensProvider"]["legend"]["tokenTypes"],
              json({"keyword", "variable", "number", "string", "comment", "operator"}));
  }
}

// Each case sends its messages, then asks for shutdown with id 99, which
// must be answered: the server goes on after the error.
struct errorCase {
  const char* name;
  // Framed bytes and not json values, because some bodies are not JSON or not UTF-8 and could not
  // be held in a json value and dumped.
  std::vector<std::string> frames;
  json id;  // of the answer that carries the error
  int code;
};

TEST(Errors, AreAnsweredWithTheProtocolsCodesAndTheServerGoesOn) {
  const std::string init = frame(initialize());
  const std::string open = frame(didOpen(kUri, "x=1;"));
  // The codes are the protocol's: -32700 parse error, -32600 invalid request, -32601 unknown
  // method, -32602 invalid params, -32803 request failed. The id is null where none could be read:
  // the cut-off body does show a 7, but it never parsed, and an object is no valid id. The cases
  // that are about params open the document first, so that the missing document cannot be the
  // reason for the error.
  const std::vector<errorCase> cases = {
      {"a body that is not JSON", {init, frame(std::string("{\"id\": 7,"))}, nullptr, -32700},
      {"a body that is not UTF-8", {init, frame(std::string("\"\xff\""))}, nullptr, -32700},
      {"a JSON array", {init, frame(std::string("[1,2]"))}, nullptr, -32600},
      {"no method", {init, frame(json{{"jsonrpc", "2.0"}, {"id", 7}})}, 7, -32600},
      {"an id that is an object", {init, frame(json{{"jsonrpc", "2.0"}, {"id", {{"a", 1}}}, {"method", "shutdown"}})}, nullptr, -32600},
      {"an unknown request", {init, frame(request(7, "textDocument/definition", textDocument(kUri)))}, 7, -32601},
      {"an unknown request under a string id", {init, frame(json{{"jsonrpc", "2.0"}, {"id", "seven"}, {"method", "$/nothing"}})}, "seven", -32601},
      {"initialize twice", {init, frame(json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", "initialize"}, {"params", json::object()}})}, 7, -32600},
      {"semantic tokens of a document never opened", {init, open, frame(request(7, "textDocument/semanticTokens/full", textDocument("file:///other.lx")))}, 7, -32803},
      {"hover in a document never opened", {init, frame(request(7, "textDocument/hover", {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 0}, {"character", 0}}}}))}, 7, -32803},
      {"a delta without previousResultId", {init, open, frame(request(7, "textDocument/semanticTokens/full/delta", textDocument(kUri)))}, 7, -32602},
      {"hover at a negative character", {init, open, frame(request(7, "textDocument/hover", {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 0}, {"character", -1}}}}))}, 7, -32602},
      {"hover without a position", {init, open, frame(request(7, "textDocument/hover", textDocument(kUri)))}, 7, -32602},
      {"a uri that is a number", {init, frame(request(7, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", 5}}}}))}, 7, -32602},
  };
  for (const errorCase& c : cases) {
    std::string input;
    for (const std::string& f : c.frames) input += f;
    input += frame(shutdownRequest(99));
    const session s = runBytes(input);
    const json* error = nullptr;
    // The pointer goes into s.messages, which lives and stays unchanged until the end of this
    // round. Comparing the id as json tells the number 7, the string "seven" and null apart.
    for (const json& m : s.messages)
      if (m.contains("error") && m["id"] == c.id) error = &m;
    // This has to stop the test, since the lines below read through the pointer. The whole output
    // is printed because an error under another id would otherwise only show up as a missing one.
    ASSERT_NE(error, nullptr) << c.name << "\n" << s.output;
    EXPECT_EQ((*error)["error"]["code"], c.code) << c.name;
    EXPECT_TRUE((*error)["error"]["message"].is_string()) << c.name;
    EXPECT_TRUE(s.answer(99).contains("result")) << c.name << ": the server did not go on";
  }
}

TEST(Errors, RequestsBeforeInitializeGetServerNotInitialized) {
  // The shutdown with id 4 is refused, so it must not count as a shutdown either: the initialize
  // after it still succeeds, and so does the second shutdown.
  const session s = run({request(3, "textDocument/semanticTokens/full", textDocument(kUri)),
                         shutdownRequest(4), initialize(), shutdownRequest(5)});
  EXPECT_EQ(s.answer(3)["error"]["code"], -32002);
  EXPECT_EQ(s.answer(4)["error"]["code"], -32002);
  EXPECT_TRUE(s.answer(1).contains("result"));
  EXPECT_TRUE(s.answer(5).contains("result"));
}

TEST(Errors, RequestsAfterShutdownAreInvalid) {
  const session s = run({initialize(), shutdownRequest(2),
                         request(3, "textDocument/semanticTokens/full", textDocument(kUri))});
  // The document was never opened, so a lookup would have given -32803. Getting -32600 shows that
  // the state of the session is checked first, and that being shut down is told apart from not
  // being initialized, which gives -32002.
  EXPECT_EQ(s.answer(3)["error"]["code"], -32600);
}

TEST(Errors, NotificationsItDoesNotKnowAreIgnored) {
  // Unknown ones, answers to requests it never sent, notifications before
  // initialize, and a change or close of a document that is not open: no
  // message is written for any of them.
  const session s = run({notification("textDocument/didOpen", {{"textDocument", {{"uri", kUri}, {"text", "x"}, {"version", 1}}}}),
                         initialize(),
                         notification("initialized"),
                         notification("$/cancelRequest", {{"id", 1}}),
                         notification("workspace/didChangeConfiguration", {{"settings", nullptr}}),
                         notification("textDocument/didSave", textDocument(kUri)),
                         json{{"jsonrpc", "2.0"}, {"id", 5}, {"result", nullptr}},
                         edit(kUri, 2, 0, 0, 0, 0, "y"),
                         notification("textDocument/didClose", textDocument(kUri)),
                         request(6, "textDocument/semanticTokens/full", textDocument(kUri))});
  // Only initialize and request 6 are answered. The message with id 5 has a result and no method,
  // so it is an answer itself and must not be answered with an error.
  ASSERT_EQ(s.messages.size(), 2u) << s.output;
  EXPECT_EQ(s.answer(6)["error"]["code"], -32803) << "the open before initialize was dropped";
  // The ignored change and close of a document that is not open are said on
  // the log, one line each.
  EXPECT_EQ(std::count(s.log.begin(), s.log.end(), '\n'), 2) << s.log;
}

// Input that cannot be cut into messages ends the run with status 1 and one
// line on the log, after answering what came before it whole.
struct framingCase {
  const char* name;
  // What follows a whole initialize frame in the input. That frame comes first so that each case
  // also shows an earlier message being answered before the run ends.
  std::string tail;
  // A part of the log line that tells this failure from the others; the rest of its wording is
  // left open.
  const char* logged;
};

TEST(Framing, BrokenInputEndsCleanlyWithOneLineSaid) {
  // Two lengths are far too large in different ways: 1000000000000000000 still fits in 64 bits and
  // must be refused by the limit, while the 30-digit one does not fit and must not wrap round to
  // some small number. A sign is not accepted, so -2 is "not a number" and not a range error. One
  // byte over kMaxHeaderLineBytes is enough for a header line to be refused.
  const std::vector<framingCase> cases = {
      {"the input ends inside a header", "Content-Length: 10\r\n", "ended inside a message header"},
      {"the input ends inside the first header line", "Content-Len", "ended inside a message header"},
      {"a header without Content-Length", "Content-Type: application/json\r\n\r\n{}", "no Content-Length"},
      {"an empty header", "\r\n{}", "no Content-Length"},
      {"a length larger than what follows", "Content-Length: 100\r\n\r\n{\"jsonrpc\":\"2.0\"}", "ended inside a message body"},
      {"a length far larger than memory", "Content-Length: 1000000000000000000\r\n\r\n{}", "larger than"},
      {"a length past 2^64", "Content-Length: 123456789012345678901234567890\r\n\r\n{}", "larger than"},
      {"a length that is not a number", "Content-Length: 12a\r\n\r\n{}", "not a number"},
      {"a negative length", "Content-Length: -2\r\n\r\n{}", "not a number"},
      {"a header line without a colon", "Content-Length 2\r\n\r\n{}", "no colon"},
      {"a header line too long", std::string(lexer_lsp::kMaxHeaderLineBytes + 1, 'x') + "\r\n\r\n", "longer than"},
  };
  for (const framingCase& c : cases) {
    const session s = runBytes(frame(initialize()) + c.tail);
    EXPECT_EQ(s.status, 1) << c.name;
    // The one message is the answer to initialize: the broken tail is told on the log alone, and
    // nothing is written to the client about it.
    ASSERT_EQ(s.messages.size(), 1u) << c.name;
    EXPECT_TRUE(s.answer(1).contains("result")) << c.name;
    EXPECT_NE(s.log.find(c.logged), std::string::npos) << c.name << ": " << s.log;
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), '\n'), 1) << c.name << ": " << s.log;
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // the program's name.
    EXPECT_EQ(s.log.rfind("lexer-lsp: ", 0), 0u) << c.name;
  }
}

TEST(Framing, HeadersAreReadAsTheBaseProtocolAllows) {
  const std::string body = initialize().dump();
  // The three forms are a header name in lower case, a second header in front together with no
  // blank after the colon and two behind the number, and bare line feeds as line ends. In each the
  // length must come out as the body's size, or initialize would not be answered.
  const std::string inputs[] = {
      "content-length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
      "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length:" +
          std::to_string(body.size()) + "  \r\n\r\n" + body,
      "Content-Length: " + std::to_string(body.size()) + "\n\n" + body,
  };
  for (const std::string& input : inputs) {
    const session s = runBytes(input);
    EXPECT_TRUE(s.answer(1).contains("result")) << input;
    EXPECT_EQ(s.log, "");
  }
}

// Bodies are read in pieces of 64 KiB and capped; each odd size stands on
// one side of a seam, and the frame after it must still be read whole.
TEST(Framing, BodiesAcrossThePieceSeamAndTheCap) {
  constexpr std::size_t piece = 64 << 10;
  // The cap is 131073 bytes, two pieces of 65536 and one byte more. The largest body allowed thus
  // ends one byte into a third piece, and cap + 1 is the smallest that must be skipped.
  const std::size_t cap = 2 * piece + 1;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, piece - 1, piece, piece + 1,
                                 2 * piece, cap, cap + 1, 3 * piece}) {
    const std::string body(size, 'b');
    std::istringstream in(frame(body) + frame(std::string("next")));
    std::string got;
    std::string error;
    // readFrame is called directly because it takes the cap as an argument, which lets a small one
    // stand in for the server's own limit.
    const lexer_lsp::frameStatus first = lexer_lsp::readFrame(in, got, error, cap);
    if (size <= cap) {
      EXPECT_EQ(first, lexer_lsp::frameStatus::message) << size;
      EXPECT_EQ(got, body) << size;
    } else {
      EXPECT_EQ(first, lexer_lsp::frameStatus::skipped) << size;
      EXPECT_NE(error.find("larger than"), std::string::npos) << size;
    }
    // A skipped body must still be consumed to its last byte. If any of it were left, this call
    // would find the letter b where a header should begin. got is used again, so the reading must
    // also replace its content and not append to it.
    EXPECT_EQ(lexer_lsp::readFrame(in, got, error, cap), lexer_lsp::frameStatus::message) << size;
    EXPECT_EQ(got, "next") << size;
    // Input that stops between two frames is a plain end, not an error.
    EXPECT_EQ(lexer_lsp::readFrame(in, got, error, cap), lexer_lsp::frameStatus::ended) << size;
  }
}

TEST(Framing, ABodyOverTheCapIsDroppedAndTheNextAnswered) {
  // Unlike the broken frames above, an oversized one states its length, so the loop can pass over
  // exactly that many bytes and stay in step. The run therefore ends with status 0 after the
  // shutdown, and the log alone tells what was dropped.
  const std::size_t size = lexer_lsp::kMaxBodyBytes + 1;
  std::string input = frame(initialize());
  input += "Content-Length: " + std::to_string(size) + "\r\n\r\n";
  input.append(size, ' ');
  input += frame(shutdownRequest(2));
  const session s = runBytes(input);
  EXPECT_TRUE(s.answer(2).contains("result"));
  EXPECT_NE(s.log.find("larger than"), std::string::npos);
  EXPECT_EQ(s.status, 0);
}

// The document of the feature tests: a keyword line with a comment, a
// literal holding a two-byte character, a four-byte one glued to a word
// (an unrecognised token), ended by a lone carriage return, an empty line,
// a "." line, and an unterminated literal with a tab.
const std::string kText =
    "x=3; // c\r\n"
    "\"\xC3\xA9\"+ab\n"
    "\xF0\x9F\x98\x80y while\r"
    "\r\n"
    ".\n"
    "  \"a\tb";

TEST(Documents, SemanticTokensInEachEncoding) {
  const struct {
    std::vector<std::string> offered;
    std::vector<decodedToken> tokens;
  } cases[] = {
      {{"utf-8"},
       {{0, 0, 1, "variable"}, {0, 1, 1, "operator"}, {0, 2, 1, "number"}, {0, 5, 2, "comment"},
        {0, 8, 1, "variable"}, {1, 0, 4, "string"}, {1, 4, 1, "operator"}, {1, 5, 2, "variable"},
        {2, 6, 5, "keyword"}, {5, 2, 4, "string"}}},
      {{},
       {{0, 0, 1, "variable"}, {0, 1, 1, "operator"}, {0, 2, 1, "number"}, {0, 5, 2, "comment"},
        {0, 8, 1, "variable"}, {1, 0, 3, "string"}, {1, 3, 1, "operator"}, {1, 4, 2, "variable"},
        {2, 4, 5, "keyword"}, {5, 2, 4, "string"}}},
  };
  for (const auto& c : cases) {
    const session s = run({initialize(c.offered), didOpen(kUri, kText),
                           request(2, "textDocument/semanticTokens/full", textDocument(kUri))});
    EXPECT_EQ(decode(s.answer(2)["result"]["data"]), c.tokens);
  }
}

TEST(Documents, DiagnosticsMarkEachUnrecognisedTokenAfterOpenAndChange) {
  // The first edit puts "_" before the x and makes _x, an unrecognised token; the second takes it
  // out again. The third publication must therefore equal the first, with nothing left over from
  // the state between.
  const session s = run({initialize(), didOpen(kUri, kText, 4), edit(kUri, 5, 0, 0, 0, 0, "_"),
                         edit(kUri, 6, 0, 0, 0, 1, "")});
  const std::vector<json> published = s.notifications("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 3u);
  // Writes each diagnostic as one line of positions and message, so that a mismatch prints
  // readably. Severity 2 is the protocol's Warning. The reason is checked apart and cut off, so
  // the expected lines do not depend on its wording.
  const auto summary = [](const json& params) {
    std::vector<std::string> lines;
    for (const json& d : params["diagnostics"]) {
      EXPECT_EQ(d["severity"], 2);
      EXPECT_EQ(d["source"], "lexer");
      EXPECT_TRUE(endsWithItsReason(d["message"])) << d["message"];
      lines.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                      std::to_string(d["range"]["start"]["character"].get<int>()) + "-" +
                      std::to_string(d["range"]["end"]["line"].get<int>()) + ":" +
                      std::to_string(d["range"]["end"]["character"].get<int>()) + " " +
                      withoutReason(d["message"]));
    }
    return lines;
  };
  // In UTF-16: the emoji is two units; the empty line 3 has no token; the
  // "." line is analysed like any other.
  const std::vector<std::string> opened = {"2:0-2:3 unrecognised token `\xF0\x9F\x98\x80y`",
                                           "4:0-4:1 unrecognised token `.`"};
  EXPECT_EQ(published[0]["params"]["uri"], kUri);
  EXPECT_EQ(published[0]["params"]["version"], 4);
  EXPECT_EQ(summary(published[0]["params"]), opened);
  std::vector<std::string> edited = opened;
  edited.insert(edited.begin(), "0:0-0:2 unrecognised token `_x`");
  EXPECT_EQ(published[1]["params"]["version"], 5);
  EXPECT_EQ(summary(published[1]["params"]), edited);
  EXPECT_EQ(summary(published[2]["params"]), opened);
}

TEST(Documents, HoverGivesTheCategoryAndTheTextTheLexerSees) {
  const struct {
    std::size_t line, character;
    const char* value;  // null: no token there
    std::size_t from, to;
  } cases[] = {
      {0, 0, "ID_NAME `x`", 0, 1},
      {0, 5, "COMMENT `//`", 5, 7},
      {0, 4, nullptr, 0, 0},
      {1, 1, "STRING_LITERAL `\"\xC3\xA9\"`", 0, 3},
      {2, 1, "UNKNOWN `\xF0\x9F\x98\x80y`", 0, 3},  // inside the surrogate pair
      {2, 8, "KEYWORD `while`", 4, 9},
      {4, 0, "UNKNOWN `.`", 0, 1},
      {5, 4, "STRING_LITERAL `\"a b\"`", 2, 6},  // the tab is the space it became, the added quote covers nothing
      {9, 0, nullptr, 0, 0},
  };
  std::vector<json> messages = {initialize(), didOpen(kUri, kText)};
  // The hovers all go in one run, numbered from 10 in the order of the cases. The loop below
  // starts again from 10, so both must walk the cases in the same order.
  int id = 10;
  for (const auto& c : cases)
    messages.push_back(request(id++, "textDocument/hover",
                               {{"textDocument", {{"uri", kUri}}},
                                {"position", {{"line", c.line}, {"character", c.character}}}}));
  const session s = run(messages);
  id = 10;
  for (const auto& c : cases) {
    const json result = s.answer(id++)["result"];
    if (c.value == nullptr) {
      EXPECT_TRUE(result.is_null()) << c.line << ':' << c.character << ' ' << result;
      continue;
    }
    EXPECT_EQ(result["contents"]["value"], c.value) << c.line << ':' << c.character;
    EXPECT_EQ(result["range"]["start"]["character"], c.from) << c.value;
    EXPECT_EQ(result["range"]["end"]["character"], c.to) << c.value;
  }
}

TEST(Documents, DeltasApplyToTheLastTokensSent) {
  // The whole conversation is written before any answer is seen, so it counts on the result ids
  // being "1", "2" and so on for each document. Request 3 compares with "1" after the edit,
  // request 4 with "2" when nothing has changed since, and request 5 names "1" again when newer
  // ids have been given out.
  std::vector<json> messages = {initialize({"utf-8"}), didOpen(kUri, kText),
                                request(2, "textDocument/semanticTokens/full", textDocument(kUri)),
                                edit(kUri, 2, 1, 5, 1, 5, " while 7"),
                                request(3, "textDocument/semanticTokens/full/delta",
                                        {{"textDocument", {{"uri", kUri}}}, {"previousResultId", "1"}}),
                                request(4, "textDocument/semanticTokens/full/delta",
                                        {{"textDocument", {{"uri", kUri}}}, {"previousResultId", "2"}}),
                                request(5, "textDocument/semanticTokens/full/delta",
                                        {{"textDocument", {{"uri", kUri}}}, {"previousResultId", "1"}}),
                                request(6, "textDocument/semanticTokens/full", textDocument(kUri))};
  const session s = run(messages);
  json data = s.answer(2)["result"]["data"];
  const json first = s.answer(3)["result"];
  ASSERT_TRUE(first.contains("edits"));
  for (const json& e : first["edits"]) {
    // The start and the count are in numbers, not tokens: five numbers make a token, so the fifth
    // token starts at 20. The old numbers must go before the new ones are put in at the same
    // place, or the erase would hit the new ones.
    const std::size_t start = e["start"], count = e["deleteCount"];
    data.erase(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start + count));
    data.insert(data.begin() + static_cast<long>(start), e["data"].begin(), e["data"].end());
  }
  // Request 6 asks for the whole tokens of the text that request 3 saw, so the tokens patched by
  // the delta can be compared with them.
  EXPECT_EQ(data, s.answer(6)["result"]["data"]);
  EXPECT_EQ(s.answer(4)["result"]["edits"], json::array()) << "nothing changed since 2";
  EXPECT_TRUE(s.answer(5)["result"].contains("data")) << "an old id gets the whole tokens";
  // An answer without edits still carries a new id, and the client has to name that one next time.
  EXPECT_NE(s.answer(3)["result"]["resultId"], s.answer(4)["result"]["resultId"]);
}

TEST(Documents, CloseClearsDiagnosticsAndForgetsTheDocument) {
  const session s = run({initialize(), didOpen(kUri, "_x"), notification("textDocument/didClose", textDocument(kUri)),
                         request(2, "textDocument/semanticTokens/full", textDocument(kUri))});
  const std::vector<json> published = s.notifications("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0]["params"]["diagnostics"].size(), 1u);
  // An empty list has to be sent on close, because an editor keeps the marks it last received
  // until a new list replaces them.
  EXPECT_EQ(published[1]["params"]["diagnostics"], json::array());
  // The code is the same as for a document never opened, so nothing of the closed one is kept for
  // later requests.
  EXPECT_EQ(s.answer(2)["error"]["code"], -32803);
}

// After every edit of a random series (lines split, joined, added,
// removed; blocks of lines split and joined) the diagnostics last published
// are those of a document opened fresh on the text, and so are the
// semantic tokens, whether sent whole or as deltas applied to the last.
// Diagnostics are published only when they changed.
TEST(Documents, DiagnosticsAndTokensKeptAcrossEditsEqualAFreshOpen) {
  // The pieces are picked to disturb lines and tokens: each kind of line end, a quote that can
  // turn the rest of a line into a literal, unrecognised words, a two-byte character, and a long
  // run of line feeds that adds many lines at once.
  const std::vector<std::string> pieces = {"_x", " ", "\n", "\r\n", "1a", "=", "\xC3\xA9", "\"", "while", ".", "\r",
                                           "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"};
  for (const std::vector<std::string>& offered : {std::vector<std::string>{}, std::vector<std::string>{"utf-8"}}) {
    // The seed is fixed, so a failure at some step comes back when the same build runs again. Each
    // encoding starts from the same seed.
    std::mt19937 random(7);
    // Both ends are included, so pick(2) gives 0, 1 or 2. That is why an index is drawn with
    // size() - 1 and a line with lines - 1.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    std::ostringstream out, log;
    lexer_lsp::server edited(out, log);
    edited.handle(initialize(offered).dump());
    std::string start;
    // Each round adds one line: an unrecognised _b on rounds 0, 9, 18 and so on, an empty line on
    // the other multiples of 4, and an unrecognised 1x on the rest. The document thus starts with
    // many diagnostics for the edits to move.
    for (int i = 0; i < 150; ++i) start += i % 9 == 0 ? "a _b\n" : i % 4 == 0 ? "\n" : "1x y = z;\n";
    edited.handle(didOpen(kUri, start).dump());
    edited.handle(request(99, "textDocument/semanticTokens/full", textDocument(kUri)).dump());
    std::vector<json> sent = messagesOf(out.str());
    out.str("");
    // The answer to initialize, the diagnostics pushed by the open and the tokens, in this order;
    // the indexes below depend on it.
    ASSERT_EQ(sent.size(), 3u);
    json diagnostics = sent[1]["params"]["diagnostics"];
    json data = sent[2]["result"]["data"];
    std::string resultId = sent[2]["result"]["resultId"];
    std::size_t published = 0;
    for (int step = 0; step < 300; ++step) {
      // The line count is read from the server before each edit, because the edits before it have
      // added and removed lines.
      const std::size_t lines = edited.documents().at(kUri).doc.lineCount();
      std::string text;
      for (std::size_t n = pick(2); n > 0; --n) text += pieces[pick(pieces.size() - 1)];
      const std::size_t line = pick(lines - 1);
      // About half the edits stay on one line. For the others the end line is drawn from 0 to
      // lines, so it can lie before the start or one past the last line, and a column can lie
      // beyond the end of its line. The server has to take such ranges too. How it takes them is
      // not checked here, since the fresh server is opened on the text that results.
      edited.handle(edit(kUri, step + 2, line, pick(4), pick(1) ? line : pick(lines), pick(4), text).dump());
      // Now and then a second edit before the request, far from the first
      // or near it: the delta then covers both.
      if (step % 4 == 1) {
        const std::size_t now = edited.documents().at(kUri).doc.lineCount();
        // This runs when step % 8 is 1 or 5. At step 9 the line is drawn from the whole document;
        // at step 13 it is the line after the first edit, held to the last line by the min. The
        // count was read again above because the first edit may have removed lines.
        const std::size_t other = step % 8 == 1 ? pick(now - 1) : std::min(line + 1, now - 1);
        edited.handle(edit(kUri, step + 2, other, pick(4), other + pick(2), pick(4), pieces[pick(pieces.size() - 1)]).dump());
      }
      // Every third step asks for the whole tokens, the others for a delta against the last id
      // received. Both kinds of answer give an id for the next step, so deltas also follow whole
      // answers.
      if (step % 3 == 0)
        edited.handle(request(100 + step, "textDocument/semanticTokens/full", textDocument(kUri)).dump());
      else
        edited.handle(request(100 + step, "textDocument/semanticTokens/full/delta",
                              {{"textDocument", {{"uri", kUri}}}, {"previousResultId", resultId}})
                          .dump());
      sent = messagesOf(out.str());
      out.str("");
      ASSERT_GE(sent.size(), 1u);
      // The request is handled last, so its answer is the last message, and whatever stands before
      // it must be diagnostics. There may be none, one, or two when the step made a second edit.
      // The last list wins, as it would in an editor.
      for (std::size_t m = 0; m + 1 < sent.size(); ++m) {
        ASSERT_EQ(sent[m]["method"], "textDocument/publishDiagnostics");
        diagnostics = sent[m]["params"]["diagnostics"];
        ++published;
      }
      const json& result = sent.back()["result"];
      resultId = result["resultId"];
      // A delta request may be answered with the whole tokens as well, so the form is taken from
      // the answer and not from the request. Either way data then holds what a client would hold.
      if (result.contains("data")) {
        data = result["data"];
      } else {
        for (const json& e : result["edits"]) {
          const std::size_t at = e["start"], count = e["deleteCount"];
          // An edit that reaches past the end of the array must stop the test here, before erase
          // is given iterators outside it.
          ASSERT_LE(at + count, data.size()) << "step " << step;
          data.erase(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + count));
          data.insert(data.begin() + static_cast<long>(at), e["data"].begin(), e["data"].end());
        }
      }

      std::ostringstream freshOut, freshLog;
      // This server never sees an edit: it opens the text the edited server now holds, under the
      // version of this step. What it answers is the reference, so any difference comes from state
      // kept across the edits.
      lexer_lsp::server fresh(freshOut, freshLog);
      fresh.handle(initialize(offered).dump());
      fresh.handle(didOpen(kUri, edited.documents().at(kUri).doc.text(), step + 2).dump());
      fresh.handle(request(100 + step, "textDocument/semanticTokens/full", textDocument(kUri)).dump());
      const std::vector<json> expected = messagesOf(freshOut.str());
      // The indexes need an open to publish its diagnostics before the tokens are answered, as the
      // first round above also requires. The lists are compared whole, so order, ranges,
      // severities and messages count too.
      ASSERT_EQ(diagnostics, expected[1]["params"]["diagnostics"]) << "step " << step;
      ASSERT_EQ(data, expected[2]["result"]["data"]) << "step " << step;
    }
    EXPECT_GT(published, 20u);
    // The 300 steps make 375 edits, as 75 of them add a second one. Publishing after each edit
    // would pass this bound by far, while the lower one above makes sure that the edits do change
    // the diagnostics often enough to test anything.
    EXPECT_LT(published, 300u) << "published after every edit";
    // An edit that the server refused would leave a line on the log, so an empty log shows that
    // all the random edits were taken.
    EXPECT_EQ(log.str(), "");
  }
}

// The library writes a notice on std::cout for every unrecognised token;
// none of it may reach the protocol's stream, nor std::cout itself.
TEST(Documents, TheLibrarysNoticesReachNoStream) {
  std::ostringstream cout;
  // The stream's own buffer is kept and put back right after the run, before any check. Otherwise
  // std::cout would go on pointing at a local buffer that dies with this test.
  std::streambuf* const saved = std::cout.rdbuf(cout.rdbuf());
  const session s = run({initialize(), didOpen(kUri, "_a _b\n1x"), edit(kUri, 2, 1, 0, 1, 0, "_c ")});
  std::cout.rdbuf(saved);
  EXPECT_EQ(cout.str(), "");
  // The edit makes the second line "_c 1x", which together with _a and _b gives four unrecognised
  // tokens. The library has thus had something to say notices about, both on the open and on the
  // edit.
  EXPECT_EQ(s.notifications("textDocument/publishDiagnostics").back()["params"]["diagnostics"].size(), 4u);
  EXPECT_EQ(s.log, "");
}

}  // namespace

namespace {

// Inputs a client may send that once broke the server. Each case's
// messages are followed by a shutdown, which must be answered.
TEST(BadInput, NestingDeeperThanTheLimitIsAnErrorAndTheSessionGoesOn) {
  const auto nested = [](std::size_t depth, char open, char close, const std::string& inner) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The levels are closed again properly, so the nesting is the only thing wrong with these
  // bodies. The depths are large enough that code calling itself once for each level would be at
  // risk of running out of stack.
  const std::string deepArrays = nested(200000, '[', ']', "");
  std::string deepObjects;
  for (int i = 0; i < 60000; ++i) deepObjects += "{\"a\":";
  deepObjects += "1" + std::string(60000, '}');
  const struct {
    const char* name;
    std::string body;
    // The requests carry id 7, but the answer has a null id all the same, because the body is
    // refused before its id is taken.
    json id;  // of the error answer; null for a notification's
  } cases[] = {
      {"a request's params, arrays", R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":)" + deepArrays + "}", nullptr},
      {"a notification's params, objects", R"({"jsonrpc":"2.0","method":"$/setTrace","params":)" + deepObjects + "}", nullptr},
      {"a top-level array", deepArrays, nullptr},
      {"just past the limit", R"({"jsonrpc":"2.0","id":7,"method":"shutdown","params":)" +
                                  nested(lexer_lsp::kMaxJsonDepth + 1, '[', ']', "") + "}", nullptr},
  };
  for (const auto& c : cases) {
    const session s = runBytes(frame(initialize()) + frame(c.body) + frame(shutdownRequest(99)));
    const json* error = nullptr;
    for (const json& m : s.messages)
      if (m.contains("error") && m["id"] == c.id) error = &m;
    ASSERT_NE(error, nullptr) << c.name;
    const int code = (*error)["error"]["code"];
    // Either code will do. What is held fixed is that there is an error, that its id is null, and
    // that the shutdown after it is answered.
    EXPECT_TRUE(code == -32700 || code == -32600) << c.name << ": " << code;
    EXPECT_TRUE(s.answer(99).contains("result")) << c.name << ": the server did not go on";
  }
  // Nesting within the limit is read as any message is.
  const session s = runBytes(frame(initialize()) +
                             frame(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/semanticTokens/full","params":{"textDocument":{"uri":"file:///x.lx"},"extra":)" +
                                   nested(lexer_lsp::kMaxJsonDepth - 4, '[', ']', "") + "}}"));
  // The outer object and the params take two levels, so kMaxJsonDepth - 4 arrays reach two levels
  // below the limit. The code for a document that is not open shows that the request was parsed
  // and got as far as looking for it.
  EXPECT_EQ(s.answer(7)["error"]["code"], -32803) << s.output.substr(0, 300);
}

TEST(BadInput, LoneSurrogateEscapesAreReadAsTheReplacementCharacter) {
  // A high surrogate needs a low one directly after it, and each half without its partner becomes
  // one U+FFFD, the bytes EF BF BD. Backslashes have to be paired off from the left: two before
  // the u are an escaped backslash and plain text, three are an escaped backslash and then a real
  // escape.
  const struct {
    const char* escaped;   // inside the didOpen's text
    std::string expected;  // the document's text
  } cases[] = {
      {R"(x\ud83d y)", "x\xEF\xBF\xBD y"},
      {R"(\ude00 x)", "\xEF\xBF\xBD x"},
      {R"(x\uD83D)", "x\xEF\xBF\xBD"},
      {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // the second high one has its pair
      {R"(\\ud83d)", "\\ud83d"},                                  // an escaped backslash, then text
      {R"(\\\ud83d)", "\\\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // The message is put together by hand, because dump would escape the backslashes once more and
    // the escape would arrive as plain text.
    const std::string open = std::string(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")") +
                             kUri + R"(","languageId":"lx","version":1,"text":")" + c.escaped + "\"}}}";
    std::ostringstream out, log;
    lexer_lsp::server server(out, log);
    server.handle(initialize().dump());
    server.handle(open);
    // This has to stop the case, since at() below throws when the document was not opened.
    ASSERT_EQ(server.documents().count(kUri), 1u) << c.escaped << ": " << log.str();
    EXPECT_EQ(server.documents().at(kUri).doc.text(), c.expected) << c.escaped;
  }
}

// A string value of some kilobytes (a document's text) is decoded apart
// from the JSON parser; it must read, and fail, as the parser would read
// it: each odd piece at the start, the end and every place in an 8-byte
// word of a long text.
TEST(LongStrings, ReadAsTheParserReadsThemWhereverTheOddPieceStands) {
  const struct {
    const char* name;
    std::string piece;  // as it stands in the message, between the quotes
    // Whether the JSON parser accepts the piece. The parser itself is asked below, so an entry
    // that is wrong fails as "the case itself" and is not blamed on the server.
    bool valid;
  } cases[] = {
      {"line ends", R"(\n\r\n\r)", true},
      {"quote, backslash, solidus", R"(\"\\\/)", true},
      {"backspace, form feed, tab", R"(\b\f\t)", true},
      {"a NUL", R"(\u0000)", true},
      {"two-, three-byte escapes", R"(\u00e9\u4E2D)", true},
      {"a surrogate pair", R"(\ud83d\ude00)", true},
      {"UTF-8 as it is", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF\x7F", true},
      {"a backslash before the closing quote", R"(\\)", true},
      {"a control character", "\x01", false},
      {"a raw line feed", "\n", false},
      {"an unknown escape", R"(\x)", false},
      {"a short \\u", R"(\u12)", false},
      {"a \\u that is no hex", R"(\u12G4)", false},
      {"an overlong sequence", "\xC0\x80", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a lone continuation byte", "\x80", false},
      {"a sequence cut short", "\xE4\xB8", false},
      {"a byte never in UTF-8", "\xFF", false},
  };
  std::string filler;
  while (filler.size() < 10000) filler += R"(x = \"a\" + 1;\n)";
  for (const auto& c : cases) {
    // The values 0 to 14 are offsets: so many plain bytes stand before the piece, which covers
    // each place in an 8-byte word. 15 and 16 are no offsets but marks for the end and the middle
    // of the text.
    for (std::size_t at = 0; at <= 16; ++at) {
      // The piece after `at` bytes of text, in the middle, and at the end.
      const std::string place = at == 16 ? "middle" : at == 15 ? "end" : "start+" + std::to_string(at);
      // The filler is made of 16-byte pieces, and 5001 is 312 of them and 9 bytes. The cut thus
      // falls just behind the second escaped quote. One byte earlier it would part a backslash
      // from its quote and make a different case, so a change to the filler needs a new look at
      // this number.
      std::string escaped = at == 16   ? filler.substr(0, 5001) + c.piece + filler.substr(5001)
                            : at == 15 ? filler + c.piece
                                       : std::string(at, 'y') + c.piece + filler;
      const std::string open = R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + kUri +
                               R"(","languageId":"lx","version":1,"text":")" + escaped + "\"}}}";
      // With false as the last argument the parser throws nothing and gives a discarded value for
      // bad input, which is then compared with the table.
      const json parsed = json::parse(open, nullptr, false);
      ASSERT_EQ(!parsed.is_discarded(), c.valid) << c.name << ", " << place << ": the case itself";
      // The body lent, or handed over (the text is then decoded in it).
      for (const bool handed : {false, true}) {
        // Each try gets a server of its own, so a document opened by an earlier try cannot be
        // mistaken for the result of this one.
        std::ostringstream out, log;
        lexer_lsp::server server(out, log);
        server.handle(initialize().dump());
        if (handed)
          server.handle(std::string(open));
        else
          server.handle(open);
        if (c.valid) {
          ASSERT_EQ(server.documents().count(kUri), 1u) << c.name << ", " << place << (handed ? ", handed over" : "") << ": " << log.str();
          EXPECT_EQ(server.documents().at(kUri).doc.text(), parsed["params"]["textDocument"]["text"].get<std::string>())
              << c.name << ", " << place << (handed ? ", handed over" : "");
        } else {
          // A bad string refuses the message as a whole: no document is opened, not even with the
          // part of the text before the bad place. The error is the last message, since only
          // initialize was answered before it.
          EXPECT_EQ(server.documents().count(kUri), 0u) << c.name << ", " << place << (handed ? ", handed over" : "");
          const std::vector<json> messages = messagesOf(out.str());
          ASSERT_FALSE(messages.empty()) << c.name << ", " << place << (handed ? ", handed over" : "");
          EXPECT_EQ(messages.back()["error"]["code"], -32700) << c.name << ", " << place << (handed ? ", handed over" : "");
        }
      }
    }
  }
}

TEST(LongStrings, TakeTheirPlacesAmongKeysAndOtherValues) {
  std::string text;
  while (text.size() < 9000) text += "y = 2\n";
  // At 5000 bytes these are long strings too, but shorter than the text, which grows to at least
  // 9000. The text must stay the longest, because the handed-over body below is about the longest
  // string.
  const std::string longValue(5000, 'v');
  const std::string longKey(5000, 'k');
  // Long strings before and after the text, a long key, short strings
  // between them, and one lone surrogate in the text, made U+FFFD.
  const std::string open = R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"before":[")" + longValue +
                           R"(","s",{")" + longKey + R"(" : ")" + longValue + R"("}],"textDocument":{"uri":")" + kUri +
                           R"(","languageId":"lx","version":3,"text":")" + json(text).dump().substr(1, std::string::npos) +
                           R"(,"after":")" + longValue + R"(\ud83d"}}})";
  {
    // The body lent: each long string decoded into a string of its own.
    std::ostringstream out, log;
    lexer_lsp::server server(out, log);
    server.handle(initialize().dump());
    server.handle(open);
    ASSERT_EQ(server.documents().count(kUri), 1u) << log.str();
    EXPECT_EQ(server.documents().at(kUri).doc.text(), text);
  }
  // Handed over: the longest, the text, decoded in the body itself.
  std::ostringstream out, log;
  lexer_lsp::server server(out, log);
  server.handle(initialize().dump());
  server.handle(std::string(open));
  ASSERT_EQ(server.documents().count(kUri), 1u) << log.str();
  EXPECT_EQ(server.documents().at(kUri).doc.text(), text);
  // The version stands between the uri and the long text in the message, so this shows that a
  // short value beside a long string still lands under its own key.
  EXPECT_EQ(server.documents().at(kUri).version, 3);
  // Too deep after a long string: the error, and the session goes on.
  std::string deep = R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"x":")" + longValue + R"(","y":)";
  // The depth is written out as a number, so it must stay above kMaxJsonDepth for the message to
  // be refused. A second long string sits at the bottom of the nesting, so long strings stand on
  // both sides of the place where the limit is passed.
  for (int i = 0; i < 600; ++i) deep += '[';
  deep += '"' + longValue + '"';
  for (int i = 0; i < 600; ++i) deep += ']';
  deep += "}}";
  server.handle(std::move(deep));
  server.handle(request(6, "shutdown", nullptr).dump());
  const std::vector<json> messages = messagesOf(out.str());
  bool refused = false, shut = false;
  for (const json& m : messages) {
    if (m.contains("error") && (m["error"]["code"] == -32600 || m["error"]["code"] == -32700)) refused = true;
    // The default is needed because a notification has no id. A json null is not equal to 6, so
    // such messages and errors with a null id are passed over.
    if (m.value("id", json()) == 6 && m.contains("result")) shut = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(shut);
}

// A long string the decoding refuses refuses the message as the parser
// would refuse the same message with the string short (then read by the
// parser): among other long strings, the longest or not, and before or
// after a nesting too deep; the body lent or handed over.
TEST(LongStrings, RefusedWhereTheParserRefusesThem) {
  // The opening and the closing half of one nesting, kept apart so that a string can be set
  // between them or the tested string after the opening half.
  std::string deep, shallow;
  for (int i = 0; i < 600; ++i) deep += '[';
  for (int i = 0; i < 600; ++i) shallow += ']';
  // The length is chosen against the refused string, which in its long form has about 10000 bytes.
  // One of these is shorter, so the refused string is the longest; two in a row make 14000, and it
  // is not.
  const std::string valid(7000, 'v');
  const struct {
    const char* name;
    std::string before, after;  // around the refused string, between its quotes
    // Whichever trouble comes first in the body decides. With the nesting in front of the refused
    // string the code is -32600; with the string in front it is -32700, although the nesting after
    // it is too deep as well.
    int code;
  } cases[] = {
      {"after a longer one", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"x":")" + valid + valid + R"(","y":")",
       R"("}})", -32700},
      {"the longest, after one", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"x":")" + valid + R"(","y":")",
       R"("}})", -32700},
      {"before a longer one", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"y":")",
       R"(","x":")" + valid + valid + R"("}})", -32700},
      {"after a nesting too deep", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"x":")" + valid + R"(","y":)" + deep + "\"",
       "\"" + shallow + "}}", -32600},
      {"before a nesting too deep", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"y":")",
       R"(","x":)" + deep + '"' + valid + '"' + shallow + "}}", -32700},
  };
  std::string filler;
  while (filler.size() < 5000) filler += R"(x = \"a\" + 1;\n)";
  for (const auto& c : cases) {
    // Filled by the runs with the body lent, first for the short form and then for the long one,
    // and indexed by isLong.
    std::vector<json> answers[2];
    for (const bool isLong : {false, true}) {
      // The raw control character is what makes the string invalid. In the long form it has about
      // 5000 bytes on either side, in the short form a single letter before it.
      const std::string body = c.before + (isLong ? filler + "\x01" + filler : std::string("a\x01")) + c.after;
      ASSERT_TRUE(json::parse(body, nullptr, false).is_discarded()) << c.name << ": the case itself";
      for (const bool handed : {false, true}) {
        std::ostringstream out, log;
        lexer_lsp::server server(out, log);
        server.handle(initialize().dump());
        if (handed)
          server.handle(std::string(body));
        else
          server.handle(body);
        server.handle(request(6, "shutdown", nullptr).dump());
        const std::vector<json> messages = messagesOf(out.str());
        // The messages are the answers to initialize, to the refused body and to shutdown, so the
        // refusal is the last but one. The check must stop the test, or the index below could go
        // below zero.
        ASSERT_GE(messages.size(), 3u) << c.name << (isLong ? ", long" : ", short") << (handed ? ", handed over" : "");
        EXPECT_EQ(messages[messages.size() - 2]["error"]["code"], c.code)
            << c.name << (isLong ? ", long" : ", short") << (handed ? ", handed over" : "");
        // The lent body comes first in the loop, so its messages are already stored when those of
        // the handed-over body are compared with them.
        if (handed) {
          EXPECT_EQ(messages, answers[isLong]) << c.name << (isLong ? ", long" : ", short");
        } else {
          answers[isLong] = messages;
        }
      }
    }
    // Whole messages are compared, not just the codes. The text of the error must therefore be the
    // same for a string of 2 bytes and one of 10000, so it cannot mention a position or a length.
    EXPECT_EQ(answers[1], answers[0]) << c.name;
  }
}

TEST(BadInput, CapabilitiesOfTheWrongTypeAreIgnored) {
  // Each entry has the wrong type at a different depth, from the capabilities themselves down to
  // the elements of the encodings list. A bare "utf-8" is not a list and so is no offer, and the
  // list of a number and a null offers nothing either.
  const json capabilities[] = {
      {{"general", json::array()}},
      {{"general", {{"positionEncodings", "utf-8"}}}},
      {{"general", {{"positionEncodings", {1, nullptr}}}}},
      {{"textDocument", 5}},
      {{"textDocument", {{"diagnostic", true}}}},
      json::array(),
  };
  for (const json& offered : capabilities) {
    const session s = run({request(1, "initialize", {{"capabilities", offered}, {"initializationOptions", {{"maxDiagnostics", "ten"}}}}),
                           didOpen(kUri, "_x"), shutdownRequest(2)});
    ASSERT_TRUE(s.answer(1).contains("result")) << offered;
    EXPECT_EQ(s.answer(1)["result"]["capabilities"]["positionEncoding"], "utf-16") << offered;
    // The value true under diagnostic is not the object the protocol asks for, so the client
    // counts as one that does not pull. That is why the next line expects its diagnostics to be
    // pushed.
    EXPECT_FALSE(s.answer(1)["result"]["capabilities"].contains("diagnosticProvider")) << offered;
    EXPECT_EQ(s.notifications("textDocument/publishDiagnostics").size(), 1u) << offered;
    EXPECT_TRUE(s.answer(2).contains("result")) << offered;
  }
}

// A didChange is checked whole before any of its changes is made: one bad
// change rejects them all, the document stays as it was, and the editor
// is told.
TEST(BadInput, AMalformedChangeIsRejectedWholeAndTheEditorTold) {
  // A valid change that puts "_" at the start of the text. It goes first in each message, so a
  // server that made changes while still checking them would end up with "_x = 1;" and be caught.
  const json good = {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                     {"text", "_"}};
  const struct {
    const char* name;
    json second;
    // In the last case both changes are good and the version alone is wrong, so the version has to
    // be checked before any change is made too.
    json version;
  } cases[] = {
      {"a change without text", {{"range", good["range"]}}, 2},
      {"text that is a number", {{"range", good["range"]}, {"text", 5}}, 2},
      {"a negative character", {{"range", {{"start", {{"line", 0}, {"character", -1}}}, {"end", {{"line", 0}, {"character", 0}}}}}, {"text", ""}}, 2},
      {"a range without its end", {{"range", {{"start", {{"line", 0}, {"character", 0}}}}}, {"text", ""}}, 2},
      {"a change that is an array", json::array(), 2},
      {"a version that is a string", good, "2"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, log;
    lexer_lsp::server server(out, log);
    server.handle(initialize().dump());
    server.handle(didOpen(kUri, "x = 1;\n", 1).dump());
    // Drops the answer to initialize and the diagnostics of the open, so that the one message
    // counted below can only come from the change.
    out.str("");
    server.handle(notification("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", c.version}}},
                                                          {"contentChanges", {good, c.second}}})
                      .dump());
    EXPECT_EQ(server.documents().at(kUri).doc.text(), "x = 1;\n") << c.name;
    EXPECT_EQ(server.documents().at(kUri).version, 1) << c.name;
    const std::vector<json> sent = messagesOf(out.str());
    ASSERT_EQ(sent.size(), 1u) << c.name << ": " << out.str();
    // didChange is a notification and has no id, so no error answer can be sent for it. The editor
    // hears of it through window/showMessage.
    EXPECT_EQ(sent[0]["method"], "window/showMessage") << c.name;
    const std::string logged = log.str();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << c.name << ": " << logged;
  }
}

// A stream that takes nothing: every write fails, as on a full disk or a
// pipe whose reader has gone.
class fullBuffer : public std::streambuf {
 protected:
  // Both ways in which bytes reach a buffer are closed, single characters here and runs of them in
  // xsputn. The ostream on top then goes into a failed state, which the server has to notice,
  // since no exception is thrown by default.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(BadInput, AFailedWriteEndsTheRunWithStatusOneAndOneLine) {
  // Both inputs hold a shutdown and an exit and would end with status 0 on a working stream, so
  // the 1 comes from the failed write alone.
  const std::vector<std::vector<json>> inputs = {
      {initialize(), shutdownRequest(2), exitNotification()},                  // the first answer fails
      {initialize(), didOpen(kUri, "_a"), shutdownRequest(2), exitNotification()},
  };
  for (const std::vector<json>& messages : inputs) {
    std::string input;
    for (const json& m : messages) input += frame(m);
    std::istringstream in(input);
    fullBuffer full;
    std::ostream out(&full);
    std::ostringstream log;
    // runServer is called directly because runBytes brings an output stream of its own that takes
    // everything.
    EXPECT_EQ(lexer_lsp::runServer(in, out, log), 1);
    const std::string logged = log.str();
    // One line, however many messages were still waiting for an answer when the first write
    // failed.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_NE(logged.find("could not be written"), std::string::npos) << logged;
  }
}

// The closing quote given to an unterminated literal that stands alone is
// a token of no byte: a hover at the line's end finds it, one past it
// nothing.
TEST(BadInput, HoverOnATokenOfNoByte) {
  const session s = run({initialize(), didOpen(kUri, "_\" \nx"),
                         request(2, "textDocument/hover", {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 0}, {"character", 3}}}}),
                         request(3, "textDocument/hover", {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 0}, {"character", 2}}}}),
                         request(4, "textDocument/hover", {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 0}, {"character", 0}}}})});
  const json found = s.answer(2)["result"];
  ASSERT_TRUE(found.is_object()) << s.output;
  EXPECT_EQ(found["contents"]["value"], "UNKNOWN `\"`");
  EXPECT_EQ(found["range"]["start"]["character"], 3);
  EXPECT_EQ(found["range"]["end"]["character"], 3);
  EXPECT_TRUE(s.answer(3)["result"].is_null()) << "the blank before it";
  EXPECT_EQ(s.answer(4)["result"]["contents"]["value"], "UNKNOWN `_\"`");
}

}  // namespace

namespace {

// Writes ranges as "line:character-line:character" for short comparisons. It takes items that hold
// a range, such as diagnostics and highlights, and also bare ranges, such as a symbol's
// selectionRange.
std::vector<std::string> rangesOf(const json& items) {
  std::vector<std::string> found;
  for (const json& item : items) {
    const json& r = item.contains("range") ? item["range"] : item;
    found.push_back(std::to_string(r["start"]["line"].get<int>()) + ":" + std::to_string(r["start"]["character"].get<int>()) + "-" +
                    std::to_string(r["end"]["line"].get<int>()) + ":" + std::to_string(r["end"]["character"].get<int>()));
  }
  return found;
}

json initializeWith(json capabilities, json options = nullptr) {
  json params = {{"capabilities", std::move(capabilities)}};
  // Null options leave the field out altogether, so the default also serves as the case of a
  // client that sends no options.
  if (!options.is_null()) params["initializationOptions"] = std::move(options);
  return request(1, "initialize", params);
}

// Five unrecognised tokens on lines 1-4; a cap of 3 lists three, then one
// Information diagnostic at the fourth saying how many more.
TEST(Diagnostics, AreCappedWithOneNoteForTheRest) {
  const std::string text = "ok = 1;\n_a\n_b _c\n\n_d + _e\n";
  const session s = run({initializeWith(json::object(), {{"maxDiagnostics", 3}}), didOpen(kUri, text),
                         edit(kUri, 2, 2, 0, 2, 3, ""),     // one fewer: four left
                         edit(kUri, 3, 4, 0, 4, 5, "")});   // one fewer again: three left
  const std::vector<json> published = s.notifications("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 3u);
  const json first = published[0]["params"]["diagnostics"];
  // The first three are _a, _b and _c. The fourth is the note, which takes the range of _d, the
  // first token not listed, and counts _d and _e as "2 more".
  EXPECT_EQ(rangesOf(first), (std::vector<std::string>{"1:0-1:2", "2:0-2:2", "2:3-2:5", "4:0-4:2"}));
  EXPECT_EQ(first[3]["severity"], 3);
  EXPECT_NE(first[3]["message"].get<std::string>().find("2 more"), std::string::npos) << first[3]["message"];
  const json second = published[1]["params"]["diagnostics"];
  // Taking "_b " out moves _c to column 0 and leaves four tokens. _d now fits under the cap, and
  // the note moves on to _e, the only one left over.
  EXPECT_EQ(rangesOf(second), (std::vector<std::string>{"1:0-1:2", "2:0-2:2", "4:0-4:2", "4:5-4:7"}));
  EXPECT_NE(second[3]["message"].get<std::string>().find("1 more"), std::string::npos) << second[3]["message"];
  // With "_d + " gone as well, three tokens remain, exactly the cap. They are all listed and there
  // is no note.
  EXPECT_EQ(rangesOf(published[2]["params"]["diagnostics"]), (std::vector<std::string>{"1:0-1:2", "2:0-2:2", "4:0-4:2"}));
  // The editor is told once, when the document became capped.
  EXPECT_EQ(s.notifications("window/logMessage").size(), 1u);

  // The default cap is 1,000.
  std::string many;
  for (int i = 0; i < 1001; ++i) many += "_x\n";
  const session d = run({initialize(), didOpen(kUri, many)});
  const json all = d.notifications("textDocument/publishDiagnostics")[0]["params"]["diagnostics"];
  ASSERT_EQ(all.size(), 1001u);
  EXPECT_EQ(all[999]["severity"], 2);
  EXPECT_EQ(all[1000]["severity"], 3);
  EXPECT_EQ(all[1000]["range"]["start"]["line"], 1000);
}

// Diagnostics are pushed on open and after an edit that changes the set,
// and only then: typing on a line without unrecognised tokens, after the
// last one, sends none; an edit that moves them sends them again.
TEST(Diagnostics, ArePushedOnlyWhenTheSetChanged) {
  const session s = run({initialize(), didOpen(kUri, "_a\nx = 1\ny = 2\n"),
                         edit(kUri, 2, 1, 1, 1, 1, "z"),   // "xz = 1": nothing changed
                         edit(kUri, 3, 2, 0, 2, 0, "\n"),  // a line after the last one: nothing
                         edit(kUri, 4, 0, 0, 0, 0, "\n"),  // _a moves down a line
                         edit(kUri, 5, 2, 0, 2, 0, "@")}); // a new one
  const std::vector<json> published = s.notifications("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 3u) << s.output;
  EXPECT_EQ(published[0]["params"]["version"], 1);
  // Versions 2 and 3 bring no publication, so the next one jumps from 1 to 4.
  EXPECT_EQ(published[1]["params"]["version"], 4);
  // It is the same token as before, one line further down. A moved range counts as a change of the
  // set, or the editor would keep the mark on the wrong line.
  EXPECT_EQ(rangesOf(published[1]["params"]["diagnostics"]), std::vector<std::string>{"1:0-1:2"});
  EXPECT_EQ(published[2]["params"]["version"], 5);
  EXPECT_EQ(published[2]["params"]["diagnostics"].size(), 2u);
}

TEST(Diagnostics, ArePulledWithAResultIdByAClientThatOffersIt) {
  // An empty object is enough as an offer: it is the presence of the field that makes the server
  // announce a provider and stop pushing.
  const json pull = {{"textDocument", {{"diagnostic", json::object()}}}};
  // An empty previous id leaves the field out, which is how a client asks for the first time.
  const auto ask = [](int id, const std::string& previous) {
    json params = textDocument(kUri);
    if (!previous.empty()) params["previousResultId"] = previous;
    return request(id, "textDocument/diagnostic", params);
  };
  std::ostringstream out, log;
  // The server is driven message by message because the later requests must name an id taken from
  // an earlier answer.
  lexer_lsp::server server(out, log);
  server.handle(initializeWith(pull).dump());
  EXPECT_TRUE(messagesOf(out.str())[0]["result"]["capabilities"].contains("diagnosticProvider"));
  out.str("");
  server.handle(didOpen(kUri, "_a\nx = 1\n").dump());
  EXPECT_EQ(out.str(), "") << "nothing pushed to a client that pulls";
  server.handle(ask(2, "").dump());
  const json first = messagesOf(out.str()).back()["result"];
  EXPECT_EQ(first["kind"], "full");
  EXPECT_EQ(rangesOf(first["items"]), std::vector<std::string>{"0:0-0:2"});
  EXPECT_TRUE(endsWithItsReason(first["items"][0]["message"]));
  const std::string id = first["resultId"];
  out.str("");
  // Makes "xz = 1", which has no unrecognised token, so the diagnostics stay as they were although
  // the text and its version have changed.
  server.handle(edit(kUri, 2, 1, 1, 1, 1, "z").dump());
  server.handle(ask(3, id).dump());
  const json unchanged = messagesOf(out.str()).back()["result"];
  // The answer repeats the id the client sent and holds no items; the client keeps the ones it has
  // under that id.
  EXPECT_EQ(unchanged, (json{{"kind", "unchanged"}, {"resultId", id}}));
  out.str("");
  // Puts "_" before xz and so makes a second unrecognised token. The same old id is sent as
  // before, and this time it must bring a full list under a new id.
  server.handle(edit(kUri, 3, 1, 0, 1, 0, "_").dump());
  server.handle(ask(4, id).dump());
  const json changed = messagesOf(out.str()).back()["result"];
  EXPECT_EQ(changed["kind"], "full");
  EXPECT_NE(changed["resultId"], id);
  EXPECT_EQ(changed["items"].size(), 2u);
  // The close comes before the output is emptied, so anything it writes is dropped and only the
  // answer to the last pull is looked at.
  server.handle(notification("textDocument/didClose", textDocument(kUri)).dump());
  out.str("");
  server.handle(ask(5, "").dump());
  EXPECT_EQ(messagesOf(out.str()).back()["error"]["code"], -32803);
}

// The editor features, each from the token table, on one program.
const std::string kProgram =
    "// one\n"
    "// two\n"
    "function area(w, h) {\n"
    "  if (w > h) {\n"
    "    return w * h // w\n"
    "  }\n"
    "}\n"
    "function \xC3\xA9t(w)\n"
    "display(area(2, 3))\n"
    "// function old\n";

json at(std::size_t line, std::size_t character) {
  return {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", line}, {"character", character}}}};
}

TEST(Features, HighlightCompletionSymbolsFoldingAndRanges) {
  const session s = run({initialize(), didOpen(kUri, kProgram),
                         request(2, "textDocument/documentHighlight", at(4, 11)),
                         request(3, "textDocument/documentHighlight", at(4, 12)),   // just after a "w"
                         request(4, "textDocument/documentHighlight", at(2, 0)),    // a keyword
                         request(5, "textDocument/completion", at(0, 0)),
                         request(6, "textDocument/documentSymbol", textDocument(kUri)),
                         request(7, "textDocument/foldingRange", textDocument(kUri)),
                         request(8, "textDocument/semanticTokens/range",
                                 {{"textDocument", {{"uri", kUri}}},
                                  {"range", {{"start", {{"line", 4}, {"character", 3}}}, {"end", {{"line", 5}, {"character", 0}}}}}}),
                         request(9, "textDocument/semanticTokens/full", textDocument(kUri))});
  EXPECT_EQ(rangesOf(s.answer(2)["result"]),
            (std::vector<std::string>{"2:14-2:15", "3:6-3:7", "4:11-4:12", "4:20-4:21", "7:12-7:13"}))
      << "every w the lexer sees, the one after the comment marker too";
  EXPECT_EQ(rangesOf(s.answer(3)["result"]), rangesOf(s.answer(2)["result"])) << "the cursor just after a word";
  // A keyword is a token too but no identifier, so the answer is null and not a list of the other
  // places of the word.
  EXPECT_TRUE(s.answer(4)["result"].is_null());
  ASSERT_TRUE(s.answer(5).contains("result")) << s.answer(5);
  ASSERT_TRUE(s.answer(7).contains("result")) << s.answer(7);
  std::vector<std::string> labels;
  // The list is copied into a variable of its own because answer returns a temporary; a loop
  // straight over a part of it would run on a value already gone.
  const json items = s.answer(5)["result"]["items"];
  for (const json& item : items) labels.push_back(item["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"display", "read", "return", "if", "else", "while", "function",
                                              "area", "h", "old", "one", "two", "w"}))
      << "the seven keywords, then the identifiers once each, as the lexer has them (\xC3\xA9t is none)";
  const json symbols = s.answer(6)["result"];
  // The second function is missing as well, because its name is an unrecognised token and not an
  // identifier. That leaves area alone.
  ASSERT_EQ(symbols.size(), 1u) << symbols << "\nnone from the function after the comment marker";
  EXPECT_EQ(symbols[0]["name"], "area");
  // 12 is the protocol's symbol kind for a function.
  EXPECT_EQ(symbols[0]["kind"], 12);
  EXPECT_EQ(rangesOf(json::array({symbols[0]["selectionRange"]})), std::vector<std::string>{"2:9-2:13"});
  std::vector<std::string> folds;
  const json ranges = s.answer(7)["result"];
  for (const json& f : ranges)
    folds.push_back(std::to_string(f["startLine"].get<int>()) + "-" + std::to_string(f["endLine"].get<int>()) +
                    (f.contains("kind") ? " " + f["kind"].get<std::string>() : ""));
  // The two comment lines at the top fold together, while the single one on the last line gives
  // nothing. The inner block comes before the one around it, and the test holds the order fixed
  // too.
  EXPECT_EQ(folds, (std::vector<std::string>{"0-1 comment", "3-5", "2-6"}));
  // The range's tokens are the whole lines it touches, as the full answer
  // has them, their first line counted from line 0.
  std::vector<decodedToken> inRange;
  for (const decodedToken& t : decode(s.answer(9)["result"]["data"]))
    if (t.line == 4 || t.line == 5) inRange.push_back(t);
  EXPECT_EQ(decode(s.answer(8)["result"]["data"]), inRange);
}

}  // namespace
