// SPDX-License-Identifier: MIT
#include "lsp/server.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "lsp/framing.h"

namespace lexer_lsp {

using nlohmann::json;

namespace {

// The protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// A request that cannot be answered: the error to answer it with.
struct requestError : std::runtime_error {
  requestError(int errorCode, const std::string& what)
      : std::runtime_error(what), code(errorCode) {}
  int code;
};

[[noreturn]] void badParams(const std::string& what) {
  throw requestError(kInvalidParams, what);
}

const json& member(const json& object, const char* name) {
  if (!object.is_object()) badParams(std::string("no object holding \"") + name + "\"");
  const auto found = object.find(name);
  if (found == object.end()) badParams(std::string("\"") + name + "\" is missing");
  return *found;
}

const std::string& stringMember(const json& object, const char* name) {
  const json& value = member(object, name);
  if (!value.is_string()) badParams(std::string("\"") + name + "\" is not a string");
  return value.get_ref<const std::string&>();
}

std::size_t unsignedMember(const json& object, const char* name) {
  const json& value = member(object, name);
  if (!value.is_number_unsigned()) badParams(std::string("\"") + name + "\" is not an unsigned integer");
  return value.get<std::size_t>();
}

position positionOf(const json& value) {
  return {unsignedMember(value, "line"), unsignedMember(value, "character")};
}

const std::string& uriOf(const json& params) {
  return stringMember(member(params, "textDocument"), "uri");
}

const char* label(tokenCategory category) {
  static const char* const labels[] = {
      "KEYWORD",        "ID_NAME",           "ASSIGNEMT_OP",     "NUMERICAL_OP",
      "LOGICAL_OP",     "RELATIONAL_OP",     "NUMERICAL_LITERAL", "STRING_LITERAL",
      "COLON",          "SEMICOLON",         "COMMA",            "LEFT_PARENTHESIS",
      "RIGHT_PARENTHESIS", "LEFT_CURLYBRACE", "RIGHT_CURLYBRACE", "COMMENT"};
  const int code = static_cast<int>(category);
  return code >= KEYWORD && code <= COMMENT ? labels[code] : "UNKNOWN";
}

// Makes range the range of a token in the client's positions. Members are
// set in place: a document may have thousands of diagnostics, and nested
// initializer lists copy every level.
void setRange(json& range, const document& doc, std::size_t line, const tokenSpan& span,
              positionEncoding encoding) {
  json& start = range["start"];
  start["line"] = line;
  start["character"] = doc.toClient(line, span.column, encoding);
  json& end = range["end"];
  end["line"] = line;
  end["character"] = doc.toClient(line, span.column + span.length, encoding);
}

std::string dumped(const json& message) {
  // A token cut out of a line by a byte offset of a client may hold a
  // broken UTF-8 sequence; it is sent with U+FFFD in its place.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The dump of a message whose member name is an empty array, with items
// (JSON text, comma-separated) put inside that array. No string of the dump
// can hold the member's name with its quotes unescaped, so the one place
// found is the member.
std::string dumpedWithItems(const json& message, std::string_view name, const std::string& items) {
  std::string text = dumped(message);
  std::string empty = "\"";
  empty += name;
  empty += "\":[]";
  const std::size_t at = text.rfind(empty);
  if (at == std::string::npos) throw std::logic_error("the message has no empty " + std::string(name));
  text.insert(at + empty.size() - 1, items);
  return text;
}

// The numbers as JSON text. A document's semantic tokens are five numbers
// a token, millions in a large document: written straight from the vector
// they take a tenth of the time that a JSON array of JSON numbers takes to
// be built and dumped, which would be most of the answer's cost.
std::string numbersText(const std::vector<std::uint32_t>& numbers) {
  std::string digits(numbers.size() * 11, '\0');
  char* out = digits.data();
  char* const end = out + digits.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) *out++ = ',';
    out = std::to_chars(out, end, numbers[i]).ptr;
  }
  digits.resize(static_cast<std::size_t>(out - digits.data()));
  return digits;
}

}  // namespace

const std::vector<std::string>& tokenTypes() {
  static const std::vector<std::string> types = {"keyword", "variable", "number",
                                                 "string",  "comment",  "operator"};
  return types;
}

int tokenTypeOf(tokenCategory category) {
  switch (category) {
    case KEYWORD: return 0;
    case ID_NAME: return 1;
    case NUMERICAL_LITERAL: return 2;
    case STRING_LITERAL: return 3;
    case COMMENT: return 4;
    case ASSIGNEMT_OP:
    case NUMERICAL_OP:
    case LOGICAL_OP:
    case RELATIONAL_OP: return 5;
    default: return -1;
  }
}

namespace {

// Appends the tokens of lines [first, end) in the relative encoding, after
// a token on previousLine (0 when there is none before them), and returns
// the line of the last token appended, or previousLine.
std::size_t appendRelative(const document& doc, std::size_t first, std::size_t end,
                           std::size_t previousLine, positionEncoding encoding,
                           std::vector<std::uint32_t>& data,
                           std::vector<std::size_t>* firstToken) {
  std::size_t previousStart = 0;
  for (std::size_t line = first; line < end; ++line) {
    if (firstToken != nullptr) firstToken->push_back(data.size() / 5);
    const std::vector<tokenCategory>& categories = doc.categories(line);
    const std::vector<tokenSpan>& spans = doc.spans(line);
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const int type = tokenTypeOf(categories[k]);
      if (type < 0 || spans[k].length == 0) continue;
      const std::size_t start = doc.toClient(line, spans[k].column, encoding);
      const std::size_t length =
          doc.toClient(line, spans[k].column + spans[k].length, encoding) - start;
      const std::uint32_t numbers[5] = {
          static_cast<std::uint32_t>(line - previousLine),
          static_cast<std::uint32_t>(line == previousLine ? start - previousStart : start),
          static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(type), 0};
      data.insert(data.end(), numbers, numbers + 5);
      previousLine = line;
      previousStart = start;
    }
  }
  return previousLine;
}

}  // namespace

std::vector<std::uint32_t> encodeSemanticTokens(const document& doc,
                                                positionEncoding encoding) {
  std::vector<std::uint32_t> data;
  appendRelative(doc, 0, doc.lineCount(), 0, encoding, data, nullptr);
  return data;
}

void semanticTokensCache::rebuild(const document& doc, positionEncoding encoding) {
  data_.clear();
  data_.reserve(doc.lineCount() * 20);
  firstToken_.clear();
  firstToken_.reserve(doc.lineCount() + 1);
  appendRelative(doc, 0, doc.lineCount(), 0, encoding, data_, &firstToken_);
  firstToken_.push_back(data_.size() / 5);
}

void semanticTokensCache::update(const document& doc, positionEncoding encoding,
                                 touchedLines touched) {
  const auto lineOfToken = [this](std::size_t token) {
    return static_cast<std::size_t>(
        std::upper_bound(firstToken_.begin(), firstToken_.end(), token) - firstToken_.begin() - 1);
  };
  const std::size_t oldBegin = firstToken_[touched.first];
  const std::size_t oldEnd = firstToken_[touched.first + touched.removed];
  const std::size_t oldTotal = firstToken_.back();
  const std::size_t previousLine = oldBegin > 0 ? lineOfToken(oldBegin - 1) : 0;
  // The first token after the edit's lines: its line as it is now.
  const bool followed = oldEnd < oldTotal;
  const std::size_t followingLine =
      followed ? lineOfToken(oldEnd) - touched.removed + touched.count : 0;

  std::vector<std::uint32_t> fresh;
  std::vector<std::size_t> freshFirst;
  const std::size_t lastLine = appendRelative(doc, touched.first, touched.first + touched.count,
                                              previousLine, encoding, fresh, &freshFirst);
  const std::size_t freshTokens = fresh.size() / 5;
  const auto at = [](auto& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
  data_.erase(at(data_, oldBegin * 5), at(data_, oldEnd * 5));
  data_.insert(at(data_, oldBegin * 5), fresh.begin(), fresh.end());
  // A token on a line after the edit follows a token on another line, so
  // its start stays absolute; only its line delta changes.
  if (followed) data_[(oldBegin + freshTokens) * 5] = static_cast<std::uint32_t>(followingLine - lastLine);

  for (std::size_t& first : freshFirst) first += oldBegin;
  firstToken_.erase(at(firstToken_, touched.first), at(firstToken_, touched.first + touched.removed));
  firstToken_.insert(at(firstToken_, touched.first), freshFirst.begin(), freshFirst.end());
  for (std::size_t i = touched.first + touched.count; i < firstToken_.size(); ++i)
    firstToken_[i] = firstToken_[i] + freshTokens - (oldEnd - oldBegin);
}

server::server(std::ostream& out, std::ostream& log) : out_(out), log_(log) {}

void server::note(const std::string& what) {
  log_ << "lexer-lsp: " << what << '\n' << std::flush;
}

void server::fail(const std::string& why) {
  failed_ = true;
  note(why);
}

void server::send(const json& message) { writeFrame(out_, dumped(message)); }

void server::replyError(const json& id, int code, const std::string& message) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

bool server::handle(const std::string& body) {
  const json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    note("a message that is not JSON");
    replyError(nullptr, kParseError, "the message is not JSON");
    return true;
  }
  if (!message.is_object()) {
    replyError(nullptr, kInvalidRequest, "the message is not a JSON object");
    return true;
  }
  const auto method = message.find("method");
  const auto id = message.find("id");
  const bool hasId = id != message.end();
  if (method == message.end() || !method->is_string()) {
    // An answer to a request: this server sends none, so none is awaited.
    if (hasId && (message.contains("result") || message.contains("error"))) return true;
    replyError(hasId && (id->is_string() || id->is_number_integer()) ? *id : json(nullptr),
               kInvalidRequest, "the message has no method");
    return true;
  }
  const std::string& name = method->get_ref<const std::string&>();
  const auto paramsFound = message.find("params");
  const json params = paramsFound == message.end() ? json(nullptr) : *paramsFound;

  if (!hasId) {
    if (name == "exit") return false;
    try {
      notification(name, params);
    } catch (const std::bad_alloc&) {
      note("out of memory handling " + name);
    } catch (const std::exception& error) {
      note(name + " ignored: " + error.what());
    }
    return true;
  }
  if (!id->is_string() && !id->is_number_integer()) {
    replyError(nullptr, kInvalidRequest, "the request id is neither a number nor a string");
    return true;
  }
  request(*id, name, params);
  return true;
}

void server::request(const json& id, const std::string& method, const json& params) {
  json result;
  wholeTokens_ = false;
  try {
    if (shutdown_) throw requestError(kInvalidRequest, "the server is shut down");
    if (method == "initialize") {
      if (initialized_) throw requestError(kInvalidRequest, "initialize came twice");
      result = initialize(params);
    } else if (!initialized_) {
      throw requestError(kServerNotInitialized, "initialize has not come yet");
    } else if (method == "shutdown") {
      shutdown_ = true;
      result = nullptr;
    } else if (method == "textDocument/semanticTokens/full") {
      result = semanticTokens(params, false);
    } else if (method == "textDocument/semanticTokens/full/delta") {
      result = semanticTokens(params, true);
    } else if (method == "textDocument/hover") {
      result = hover(params);
    } else {
      throw requestError(kMethodNotFound, "no method " + method);
    }
  } catch (const requestError& error) {
    replyError(id, error.code, error.what());
    return;
  } catch (const json::exception& error) {
    replyError(id, kInvalidParams, error.what());
    return;
  } catch (const std::bad_alloc&) {
    note("out of memory answering " + method);
    replyError(id, kInternalError, "out of memory");
    return;
  } catch (const std::exception& error) {
    note(method + " failed: " + error.what());
    replyError(id, kInternalError, error.what());
    return;
  }
  const json message = {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
  if (wholeTokens_) {
    wholeTokens_ = false;
    writeFrame(out_, dumpedWithItems(message, "data", numbersText(tokensAnswered_->tokens)));
  } else {
    send(message);
  }
}

void server::notification(const std::string& method, const json& params) {
  // Before initialize, notifications other than exit are dropped.
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    didOpen(params);
  } else if (method == "textDocument/didChange") {
    didChange(params);
  } else if (method == "textDocument/didClose") {
    didClose(params);
  }
  // initialized, $/cancelRequest, $/setTrace and whatever else: nothing to do.
}

json server::initialize(const json& params) {
  encoding_ = positionEncoding::utf16;
  if (params.is_object()) {
    const json& offered = params.value("/capabilities/general/positionEncodings"_json_pointer, json());
    if (offered.is_array() &&
        std::find(offered.begin(), offered.end(), json("utf-8")) != offered.end())
      encoding_ = positionEncoding::utf8;
  }
  initialized_ = true;
  json legend = {{"tokenTypes", tokenTypes()}, {"tokenModifiers", json::array()}};
  return {
      {"capabilities",
       {{"positionEncoding", encoding_ == positionEncoding::utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"semanticTokensProvider",
         {{"legend", std::move(legend)}, {"full", {{"delta", true}}}, {"range", false}}},
        {"hoverProvider", true}}},
      {"serverInfo", {{"name", "lexer-lsp"}, {"version", LEXER_VERSION_STRING}}}};
}

server::openDocument& server::opened(const json& params) {
  const std::string& uri = uriOf(params);
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw requestError(kRequestFailed, "the document " + uri + " is not open");
  return found->second;
}

json server::semanticTokens(const json& params, bool delta) {
  openDocument& open = opened(params);
  if (!open.semanticKept) {
    open.semantic.rebuild(open.doc, encoding_);
    open.semanticKept = true;
  }
  const std::vector<std::uint32_t>& tokens = open.semantic.data();
  const std::string resultId = std::to_string(nextResultId_++);
  json result;
  const json* previous = delta ? &member(params, "previousResultId") : nullptr;
  if (previous != nullptr && previous->is_string() &&
      previous->get_ref<const std::string&>() == open.resultId) {
    // One edit from the first number that differs to the last one.
    const std::vector<std::uint32_t>& old = open.tokens;
    const std::size_t shorter = std::min(old.size(), tokens.size());
    const std::size_t prefix = static_cast<std::size_t>(
        std::mismatch(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(shorter), tokens.begin()).first -
        old.begin());
    const std::size_t suffix = static_cast<std::size_t>(
        std::mismatch(old.rbegin(), old.rbegin() + static_cast<std::ptrdiff_t>(shorter - prefix), tokens.rbegin())
            .first -
        old.rbegin());
    json edits = json::array();
    if (prefix + suffix < old.size() || prefix + suffix < tokens.size()) {
      edits.push_back({{"start", prefix},
                       {"deleteCount", old.size() - prefix - suffix},
                       {"data", std::vector<std::uint32_t>(
                                    tokens.begin() + static_cast<std::ptrdiff_t>(prefix),
                                    tokens.end() - static_cast<std::ptrdiff_t>(suffix))}});
    }
    result = {{"resultId", resultId}, {"edits", std::move(edits)}};
  } else {
    // The numbers go into the empty array as the answer is written.
    result = {{"resultId", resultId}, {"data", json::array()}};
    wholeTokens_ = true;
    tokensAnswered_ = &open;
  }
  open.resultId = resultId;
  open.tokens = tokens;
  return result;
}

json server::hover(const json& params) {
  openDocument& open = opened(params);
  const position at = positionOf(member(params, "position"));
  const document& doc = open.doc;
  if (at.line >= doc.lineCount()) return nullptr;
  const std::size_t byte = doc.toByte(at.line, at.character, encoding_);
  const std::vector<tokenSpan>& spans = doc.spans(at.line);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const tokenSpan& span = spans[k];
    const bool inside = span.length == 0 ? byte == span.column
                                         : byte >= span.column && byte < span.column + span.length;
    if (!inside) continue;
    const std::string text =
        std::string(label(doc.categories(at.line)[k])) + " `" + doc.tokens(at.line)[k] + "`";
    json result = {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
    setRange(result["range"], doc, at.line, span, encoding_);
    return result;
  }
  return nullptr;
}

void server::didOpen(const json& params) {
  const json& item = member(params, "textDocument");
  const std::string& uri = stringMember(item, "uri");
  const std::string& text = stringMember(item, "text");
  const json& version = member(item, "version");
  openDocument open(text);
  if (version.is_number_integer()) open.version = version.get<std::int64_t>();
  const auto where = documents_.insert_or_assign(uri, std::move(open)).first;
  publishDiagnostics(uri, where->second);
}

void server::didChange(const json& params) {
  const std::string& uri = uriOf(params);
  const auto found = documents_.find(uri);
  if (found == documents_.end()) {
    note("a change of " + uri + ", which is not open, is ignored");
    return;
  }
  openDocument& open = found->second;
  const json& changes = member(params, "contentChanges");
  if (!changes.is_array()) badParams("\"contentChanges\" is not an array");
  for (const json& change : changes) {
    const std::string& text = stringMember(change, "text");
    if (change.contains("range")) {
      const json& range = member(change, "range");
      const position start = positionOf(member(range, "start"));
      const position end = positionOf(member(range, "end"));
      const touchedLines touched = open.doc.replace(start, end, text, encoding_);
      if (open.semanticKept) open.semantic.update(open.doc, encoding_, touched);
      // The touched lines' diagnostics are made again; the others move.
      auto& kept = open.diagnostics;
      const auto at = [&kept](std::size_t i) { return kept.begin() + static_cast<std::ptrdiff_t>(i); };
      kept.erase(at(std::min(touched.first, kept.size())),
                 at(std::min(touched.first + touched.removed, kept.size())));
      kept.insert(at(std::min(touched.first, kept.size())), touched.count, {});
    } else {
      open.doc.replaceAll(text);
      open.semanticKept = false;
      open.diagnostics.clear();
    }
  }
  const json& version = member(member(params, "textDocument"), "version");
  if (version.is_number_integer()) open.version = version.get<std::int64_t>();
  publishDiagnostics(uri, open);
}

void server::didClose(const json& params) {
  const std::string& uri = uriOf(params);
  if (documents_.erase(uri) == 0) {
    note("a close of " + uri + ", which is not open, is ignored");
    return;
  }
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

void server::publishDiagnostics(const std::string& uri, openDocument& open) {
  const document& doc = open.doc;
  open.diagnostics.resize(doc.lineCount());
  std::string items;
  for (std::size_t line = 0; line < doc.lineCount(); ++line) {
    if (!doc.hasUnknown(line)) continue;
    openDocument::lineDiagnostics& kept = open.diagnostics[line];
    if (kept.madeFor != line) {
      json diagnostics = json::array();
      const std::vector<tokenCategory>& categories = doc.categories(line);
      for (std::size_t k = 0; k < categories.size(); ++k) {
        if (categories[k] != UNKNOWN) continue;
        json& diagnostic = diagnostics.emplace_back(json::value_t::object);
        setRange(diagnostic["range"], doc, line, doc.spans(line)[k], encoding_);
        diagnostic["severity"] = 2;
        diagnostic["source"] = "lexer";
        diagnostic["message"] = "unrecognised token `" + doc.tokens(line)[k] + "`";
      }
      const std::string text = dumped(diagnostics);
      kept.text.assign(text, 1, text.size() - 2);  // without the brackets
      kept.madeFor = line;
    }
    if (!items.empty()) items += ',';
    items += kept.text;
  }
  json message = {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}};
  json& params = message["params"];
  params["uri"] = uri;
  params["version"] = open.version;
  params["diagnostics"] = json::array();
  writeFrame(out_, dumpedWithItems(message, "diagnostics", items));
}

int runServer(std::istream& in, std::ostream& out, std::ostream& log) {
  server session(out, log);
  return runServer(in, session);
}

int runServer(std::istream& in, server& session) {
  std::string body;
  std::string error;
  for (;;) {
    const frameStatus status = readFrame(in, body, error);
    if (status == frameStatus::ended) break;
    if (status == frameStatus::broken) {
      session.fail(error);
      break;
    }
    if (status == frameStatus::skipped) {
      session.note(error);
      continue;
    }
    if (!session.handle(body)) break;
  }
  return session.exitStatus();
}

}  // namespace lexer_lsp
