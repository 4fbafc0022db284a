// SPDX-License-Identifier: MIT
#include "lsp/server.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <set>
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

// window/showMessage's and window/logMessage's types.
constexpr int kMessageWarning = 2;
constexpr int kMessageInfo = 3;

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

// A member found through objects only, or null: what a client leaves out
// or gives in a type of its own is as if it were not there.
const json& optional(const json& object, std::initializer_list<const char*> path) {
  static const json none;
  const json* at = &object;
  for (const char* name : path) {
    if (!at->is_object()) return none;
    const auto found = at->find(name);
    if (found == at->end()) return none;
    at = &*found;
  }
  return *at;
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

std::string dumped(const json& message) {
  // A token cut out of a line by a byte offset of a client may hold a
  // broken UTF-8 sequence; it is sent with U+FFFD in its place.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

void appendNumber(std::string& out, std::size_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The range of [from, to) bytes on a line, in the client's positions.
// Every object is made an object before members go in: a null value that
// operator[] turns into an object is left broken when that allocation fails.
json rangeOf(std::size_t line, std::size_t from, std::size_t to) {
  json start = json::object();
  start["line"] = line;
  start["character"] = from;
  json end = json::object();
  end["line"] = line;
  end["character"] = to;
  json range = json::object();
  range["start"] = std::move(start);
  range["end"] = std::move(end);
  return range;
}

// A notification of the window: its type and its text.
json windowMessage(const char* method, int type, const std::string& text) {
  json params = json::object();
  params["type"] = type;
  params["message"] = text;
  json message = json::object();
  message["jsonrpc"] = "2.0";
  message["method"] = method;
  message["params"] = std::move(params);
  return message;
}

// The client's columns of the starts and ends of a line's tokens, two an
// entry, in one walk of the line.
void tokenColumns(const document& doc, std::size_t line, positionEncoding encoding,
                  std::vector<std::size_t>& columns) {
  columns.clear();
  const std::size_t count = doc.tokenCount(line);
  for (std::size_t k = 0; k < count; ++k) {
    const lineToken t = doc.token(line, k);
    columns.push_back(t.column);
    columns.push_back(t.column + t.length);
  }
  doc.toClient(line, columns, encoding);
}

// The legend type of each category, or -1.
struct typeTable {
  std::int8_t of[256];
  typeTable() {
    for (int c = 0; c < 256; ++c) of[c] = static_cast<std::int8_t>(tokenTypeOf(static_cast<tokenCategory>(c)));
  }
};
const typeTable kTypes;

// Calls put(numbers) with the five numbers of each semantic token of lines
// [first, end) in the relative encoding, after a token on previousLine (0
// when there is none before them), up to `limit` tokens. Returns the line
// of the last token, or previousLine; `count` grows by the tokens put.
template <typename Put>
std::size_t visitSemantic(const document& doc, std::size_t first, std::size_t end,
                          std::size_t previousLine, positionEncoding encoding, std::size_t& count,
                          std::size_t limit, Put&& put) {
  std::vector<std::size_t> columns;
  doc.forLines(first, end, [&](const lineView& line) {
    if (line.firstToken == line.endToken || limit == 0) return;
    const bool convert = encoding == positionEncoding::utf16 && !line.ascii;
    const std::uint32_t* const starts = line.table->tokenStarts.data();
    const std::uint32_t* const lengths = line.table->tokenLengths.data();
    const std::uint8_t* const categories = line.table->tokenCategories.data();
    const std::size_t lineStart = line.start;
    if (convert) {
      columns.clear();
      for (std::size_t t = line.firstToken; t < line.endToken; ++t) {
        columns.push_back(starts[t] - lineStart);
        columns.push_back(starts[t] - lineStart + lengths[t]);
      }
      clientColumns(line.text, line.ascii, columns, encoding);
    }
    // Kept in locals for the line: put's stores of characters could
    // otherwise stand for stores to them.
    std::size_t previousStart = 0;
    bool sameLine = false;
    std::size_t left = limit, put_ = 0;
    const std::size_t lineDelta = line.index - previousLine;
    for (std::size_t t = line.firstToken; t < line.endToken && left > 0; ++t) {
      const int type = kTypes.of[categories[t]];
      if (type < 0 || lengths[t] == 0) continue;
      std::size_t start = starts[t] - lineStart;
      std::size_t length = lengths[t];
      if (convert) {
        start = columns[2 * (t - line.firstToken)];
        length = columns[2 * (t - line.firstToken) + 1] - start;
      }
      put(sameLine ? 0 : lineDelta, sameLine ? start - previousStart : start, length, static_cast<unsigned>(type));
      sameLine = true;
      previousStart = start;
      ++put_;
      --left;
    }
    if (put_ > 0) previousLine = line.index;
    count += put_;
    limit = left;
  });
  return previousLine;
}

// Writes n in decimal at `at`; returns the end.
char* putNumber(char* at, std::size_t n) {
  // Most numbers of the encoding are small.
  if (n < 10) {
    *at = static_cast<char>('0' + n);
    return at + 1;
  }
  if (n < 100) {
    at[0] = static_cast<char>('0' + n / 10);
    at[1] = static_cast<char>('0' + n % 10);
    return at + 2;
  }
  return std::to_chars(at, at + 24, n).ptr;
}

// The same numbers appended as JSON text, each after a comma unless
// `opened` is false (it becomes true).
std::size_t appendSemantic(const document& doc, std::size_t first, std::size_t end,
                           std::size_t previousLine, positionEncoding encoding, std::string& out,
                           bool& opened, std::size_t& count,
                           std::size_t limit = static_cast<std::size_t>(-1)) {
  // Written into a buffer of its own and appended a piece at a time.
  constexpr std::size_t kRoom = std::size_t{16} << 10;
  char digits[kRoom];
  char* at = digits;
  // The comma before the first number is written, and left out when
  // nothing came before it.
  std::size_t skip = opened ? 0 : 1;
  const auto putOne = [&](std::size_t line, std::size_t start, std::size_t length, unsigned type) {
    char* w = at;
    if (w - digits > static_cast<std::ptrdiff_t>(kRoom - 4 * 24 - 8)) {
      out.append(digits + skip, w);
      skip = 0;
      w = digits;
    }
    *w++ = ',';
    w = putNumber(w, line);
    *w++ = ',';
    w = putNumber(w, start);
    *w++ = ',';
    w = putNumber(w, length);
    w[0] = ',';
    w[1] = static_cast<char>('0' + type);
    w[2] = ',';
    w[3] = '0';
    at = w + 4;
  };
  std::size_t put = 0;
  const std::size_t last = visitSemantic(doc, first, end, previousLine, encoding, put, limit, putOne);
  count += put;
  if (at > digits) out.append(digits + skip, at);
  if (put > 0) opened = true;
  return last;
}

// The numbers of the semantic tokens of lines [first, end) as they stand
// in the whole document's encoding, and of the first token after them;
// `tokens` is set to the number of the lines' own.
std::vector<std::uint32_t> regionNumbers(const document& doc, std::size_t first, std::size_t end,
                                         positionEncoding encoding, std::size_t& tokens) {
  std::vector<std::uint32_t> numbers;
  const auto put = [&numbers](std::size_t line, std::size_t start, std::size_t length, unsigned type) {
    for (const std::size_t n : {line, start, length, std::size_t{type}, std::size_t{0}})
      numbers.push_back(static_cast<std::uint32_t>(n));
  };
  std::size_t previousLine = 0;
  doc.previousSemanticLine(first, previousLine);
  tokens = 0;
  const std::size_t last = visitSemantic(doc, first, end, previousLine, encoding, tokens,
                                         static_cast<std::size_t>(-1), put);
  std::size_t following = 0, more = 0;
  if (doc.nextSemanticLine(end, following)) visitSemantic(doc, following, following + 1, last, encoding, more, 1, put);
  return numbers;
}

// A body holding an escape of a lone UTF-16 surrogate (which a JSON
// parser rejects, and which some clients write) has each such escape made
// U+FFFD's, in place: the two escapes have the same length. Returns
// whether it found one.
bool replaceLoneSurrogates(std::string& body) {
  bool found = false;
  const auto hex = [&body](std::size_t at, unsigned& value) {
    if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u') return false;
    value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
      const char c = body[i];
      const unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                             : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                    : 16u;
      if (digit == 16) return false;
      value = value * 16 + digit;
    }
    return true;
  };
  std::size_t at = 0;
  while ((at = body.find('\\', at)) != std::string::npos) {
    unsigned unit = 0;
    if (!hex(at, unit)) {
      at += 2;  // an escape of one character: its second byte is no backslash of its own
      continue;
    }
    unsigned low = 0;
    if (unit >= 0xD800 && unit < 0xDC00 && hex(at + 6, low) && low >= 0xDC00 && low < 0xE000) {
      at += 12;
      continue;
    }
    if (unit >= 0xD800 && unit < 0xE000) {
      body.replace(at, 6, "\\uFFFD");
      found = true;
    }
    at += 6;
  }
  return found;
}

bool hasLoneSurrogateEscape(const std::string& body) {
  // Cheap first look: a backslash followed by "u" and "d" or "D".
  for (std::size_t at = body.find("\\u"); at != std::string::npos; at = body.find("\\u", at + 1))
    if (at + 2 < body.size() && (body[at + 2] == 'd' || body[at + 2] == 'D')) return true;
  return false;
}

// A message parsed with its nesting checked: deeper than kMaxJsonDepth it
// is not built at all, and tooDeep says so.
json parseWhole(const std::string& body, bool& tooDeep) {
  tooDeep = false;
  const json::parser_callback_t check = [&tooDeep](int depth, json::parse_event_t, json&) {
    if (depth > kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  return json::parse(body, check, false);
}

// String values at least this long are decoded apart from the JSON
// parser, which reads a string a byte at a time (a document's text is
// one such value).
constexpr std::size_t kLongString = 4096;

// Eight bytes each of value c.
constexpr std::uint64_t everyByte(unsigned char c) { return 0x0101010101010101ull * c; }

// Whether the eight bytes of w are all printable ASCII other than a
// backslash: bytes a string copies as they are.
bool plainWord(std::uint64_t w) {
  const std::uint64_t high = everyByte(0x80);
  const std::uint64_t below = (w - everyByte(0x20)) & ~w & high;  // a byte under 0x20
  const std::uint64_t b = w ^ everyByte('\\');
  const std::uint64_t backslash = (b - everyByte(0x01)) & ~b & high;
  return ((w & high) | below | backslash) == 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p (before end), or -1.
int hexUnit(const char* p, const char* end) {
  if (end - p < 4) return -1;
  int unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// The bytes of a JSON string between its quotes, [p, end), decoded at
// `to`, by the rules of the JSON parser used for the rest of the message;
// returns the end of what it wrote, or null for anything the parser would
// reject (a control character, an unknown escape, a surrogate out of its
// pair, ill-formed UTF-8), having written part of it. `to` may be p
// itself or before it: a string's text is never longer than its escapes.
char* decodeString(const char* p, const char* end, char* to) {
  char* out = to;
  const auto emit = [&out](char c) { *out++ = c; };
  const auto copy = [&out](const char* from, const char* upTo) {
    if (from == upTo) return;
    std::memmove(out, from, static_cast<std::size_t>(upTo - from));
    out += upTo - from;
  };
  const auto inRange = [](const char* at, unsigned char low, unsigned char high) {
    const unsigned char c = static_cast<unsigned char>(*at);
    return c >= low && c <= high;
  };
  const char* run = p;  // bytes copied as they are, from here to p
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (plainWord(w)) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x80 && c != '\\') {
      ++p;
      continue;
    }
    if (c < 0x20) return nullptr;
    if (c >= 0x80) {
      // One UTF-8 sequence, as the parser takes them.
      std::size_t more = 0;
      unsigned char low = 0x80, high = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
      } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
      } else {
        return nullptr;
      }
      if (static_cast<std::size_t>(end - p) <= more || !inRange(p + 1, low, high)) return nullptr;
      for (std::size_t k = 2; k <= more; ++k)
        if (!inRange(p + k, 0x80, 0xBF)) return nullptr;
      p += 1 + more;
      continue;
    }
    // An escape.
    copy(run, p);
    if (end - p < 2) return nullptr;
    const char e = p[1];
    p += 2;
    switch (e) {
      case '"': emit('"'); break;
      case '\\': emit('\\'); break;
      case '/': emit('/'); break;
      case 'b': emit('\b'); break;
      case 'f': emit('\f'); break;
      case 'n': emit('\n'); break;
      case 'r': emit('\r'); break;
      case 't': emit('\t'); break;
      case 'u': {
        int unit = hexUnit(p, end);
        if (unit < 0) return nullptr;
        p += 4;
        std::uint32_t code = static_cast<std::uint32_t>(unit);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return nullptr;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return nullptr;
          const int second = hexUnit(p + 2, end);
          if (second < 0xDC00 || second > 0xDFFF) return nullptr;
          p += 6;
          code = ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) + (static_cast<std::uint32_t>(second) - 0xDC00) + 0x10000;
        }
        if (code < 0x80) {
          emit(static_cast<char>(code));
        } else if (code < 0x800) {
          emit(static_cast<char>(0xC0 | (code >> 6)));
          emit(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
          emit(static_cast<char>(0xE0 | (code >> 12)));
          emit(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
          emit(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
          emit(static_cast<char>(0xF0 | (code >> 18)));
          emit(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
          emit(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
          emit(static_cast<char>(0x80 | (code & 0x3F)));
        }
        break;
      }
      default: return nullptr;
    }
    run = p;
  }
  copy(run, end);
  return out;
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The message with its long string values taken out: each stands as ""
// in `rest`, and is in `values`, decoded, with its place among all the
// message's string values (keys not counted) in text order. Keys stay
// where they are. A long string is taken whatever it holds, and its one
// reading, the decoding, tells whether the parser would take it: one it
// would reject stands in `rest` as `"` and a control character, which the
// parser rejects at once, so that the parse fails where it would have met
// the string, after the same events.
struct takenStrings {
  std::string rest;
  std::vector<std::pair<std::size_t, std::string>> values;
  std::vector<std::pair<std::size_t, std::size_t>> slices;  // of each in the body, between its quotes
  std::vector<std::size_t> places;  // of each "" in rest

  void refuse(std::size_t i) { rest[places[i] + 1] = '\x01'; }
};

// Decodes the long strings found: each into a string of its own, but the
// longest, when the body's own string is given, which is decoded in place
// and becomes that string, so that the message's text is not held twice.
void decodeTaken(const std::string& body, std::string* release, takenStrings& taken) {
  std::size_t longest = 0;
  for (std::size_t i = 1; i < taken.slices.size(); ++i)
    if (taken.slices[i].second - taken.slices[i].first > taken.slices[longest].second - taken.slices[longest].first)
      longest = i;
  for (std::size_t i = 0; i < taken.slices.size(); ++i) {
    if (release != nullptr && i == longest) continue;
    const auto [from, to] = taken.slices[i];
    std::string& value = taken.values[i].second;
    value.resize(to - from);
    const char* const written = decodeString(body.data() + from, body.data() + to, value.data());
    if (written == nullptr) {
      taken.refuse(i);
      continue;
    }
    value.resize(static_cast<std::size_t>(written - value.data()));
  }
  if (release == nullptr) return;
  const auto [from, to] = taken.slices[longest];
  char* const start = release->data();
  const char* const written = decodeString(start + from, start + to, start);
  // Refused, the body is left as the decoding left it: nothing reads it
  // again.
  if (written == nullptr) return taken.refuse(longest);
  release->resize(static_cast<std::size_t>(written - start));
  taken.values[longest].second.swap(*release);
}

void takeLongStrings(const std::string& body, takenStrings& taken) {
  const char* const begin = body.data();
  const char* const end = begin + body.size();
  const char* copied = begin;  // body up to here is in rest
  const char* at = begin;
  std::size_t ordinal = 0;
  while (at < end) {
    const char* open = static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
    if (open == nullptr) break;
    // The closing quote: the first one after an even run of backslashes.
    const char* close = open + 1;
    for (;;) {
      close = static_cast<const char*>(std::memchr(close, '"', static_cast<std::size_t>(end - close)));
      if (close == nullptr) break;
      std::size_t backslashes = 0;
      while (close - backslashes > open + 1 && close[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\') ++backslashes;
      if (backslashes % 2 == 0) break;
      ++close;
    }
    if (close == nullptr) break;  // no closing quote: the parser says so
    const char* after = close + 1;
    while (after < end && isJsonSpace(*after)) ++after;
    at = close + 1;
    if (after < end && *after == ':') continue;  // a key
    if (static_cast<std::size_t>(close - open - 1) >= kLongString) {
      taken.rest.append(copied, open);
      taken.places.push_back(taken.rest.size());
      taken.rest += "\"\"";
      copied = close + 1;
      taken.values.emplace_back(ordinal, std::string());
      taken.slices.emplace_back(open + 1 - begin, close - begin);
    }
    ++ordinal;
  }
  if (taken.values.empty()) return;
  taken.rest.append(copied, end);
}

// A message parsed with its nesting checked, its long strings decoded
// apart and put in their places as the parser meets them.
// `release`, when given, is the body's own string, freed once the long
// strings are out of it: the message is then held once, not twice.
json parseMessage(const std::string& body, bool& tooDeep, std::string* release) {
  if (body.size() < kLongString) return parseWhole(body, tooDeep);
  takenStrings taken;
  takeLongStrings(body, taken);
  if (taken.values.empty()) return parseWhole(body, tooDeep);
  decodeTaken(body, release, taken);
  if (release != nullptr) std::string().swap(*release);
  tooDeep = false;
  std::size_t ordinal = 0, next = 0;
  const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth > kMaxJsonDepth) tooDeep = true;
    if (tooDeep) return false;
    if (event == json::parse_event_t::value && parsed.is_string()) {
      if (next < taken.values.size() && taken.values[next].first == ordinal) {
        parsed = std::move(taken.values[next].second);
        ++next;
      }
      ++ordinal;
    }
    return true;
  };
  json message = json::parse(taken.rest, check, false);
  // Too deep, every value from there on is left out, as when the body is
  // parsed whole: the strings put in before are those it would hold.
  return message;
}

std::string quoted(const std::string& text) { return dumped(json(text)); }

constexpr const char* kKeywords[] = {"display", "read", "return", "if", "else", "while", "function"};

}  // namespace

const std::vector<std::string>& tokenTypes() {
  static const std::vector<std::string> types = {"keyword", "variable", "number",
                                                 "string",  "comment",  "operator"};
  return types;
}

std::vector<std::uint32_t> encodeSemanticTokens(const document& doc,
                                                positionEncoding encoding) {
  std::string text;
  bool opened = false;
  std::size_t count = 0;
  appendSemantic(doc, 0, doc.lineCount(), 0, encoding, text, opened, count);
  std::vector<std::uint32_t> data;
  data.reserve(count * 5);
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    std::uint32_t n = 0;
    at = std::from_chars(at, end, n).ptr;
    data.push_back(n);
    if (at < end) ++at;
  }
  return data;
}

server::server(std::ostream& out, std::ostream& log) : out_(out), log_(log) {}

void server::note(const std::string& what) {
  log_ << "lexer-lsp: " << what << '\n' << std::flush;
}

void server::fail(const std::string& why) {
  failed_ = true;
  note(why);
}

void server::tell(const std::string& what) {
  note(what);
  send(windowMessage("window/showMessage", kMessageWarning, "lexer-lsp: " + what));
}

void server::sendText(const std::string& body) {
  if (writeFailed_) return;
  if (!writeFrame(out_, body)) writeFailed_ = true;
}

void server::send(const json& message) { sendText(dumped(message)); }

void server::replyError(const json& id, int code, const std::string& message) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

bool server::handle(const std::string& body) {
  try {
    return handleMessage(body, nullptr);
  } catch (const std::bad_alloc&) {
    tell("out of memory reading or answering a message; it is dropped");
    return !writeFailed_;
  }
}

bool server::handle(std::string&& body) {
  try {
    return handleMessage(body, &body);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside a request's or notification's own handling:
    // reading the message, or writing an answer.
    tell("out of memory reading or answering a message; it is dropped");
    return !writeFailed_;
  }
}

bool server::handleMessage(const std::string& body, std::string* owned) {
  bool tooDeep = false;
  json message;
  if (hasLoneSurrogateEscape(body)) {
    if (owned != nullptr) {
      replaceLoneSurrogates(*owned);
      message = parseMessage(*owned, tooDeep, owned);
    } else {
      std::string mended = body;
      replaceLoneSurrogates(mended);
      message = parseMessage(mended, tooDeep, &mended);
    }
  } else {
    message = parseMessage(body, tooDeep, owned);
  }
  if (tooDeep) {
    note("a message nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    const json* id = message.is_object() && message.contains("id") ? &message["id"] : nullptr;
    replyError(id != nullptr && (id->is_string() || id->is_number_integer()) ? *id : json(nullptr),
               kInvalidRequest, "the message is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return !writeFailed_;
  }
  if (message.is_discarded()) {
    note("a message that is not JSON");
    replyError(nullptr, kParseError, "the message is not JSON");
    return !writeFailed_;
  }
  if (!message.is_object()) {
    replyError(nullptr, kInvalidRequest, "the message is not a JSON object");
    return !writeFailed_;
  }
  const auto method = message.find("method");
  const auto id = message.find("id");
  const bool hasId = id != message.end();
  if (method == message.end() || !method->is_string()) {
    // An answer to a request: this server sends none, so none is awaited.
    if (hasId && (message.contains("result") || message.contains("error"))) return true;
    replyError(hasId && (id->is_string() || id->is_number_integer()) ? *id : json(nullptr),
               kInvalidRequest, "the message has no method");
    return !writeFailed_;
  }
  const std::string& name = method->get_ref<const std::string&>();
  static const json none;
  const auto paramsFound = message.find("params");
  const json& params = paramsFound == message.end() ? none : *paramsFound;

  if (!hasId) {
    if (name == "exit") return false;
    try {
      notification(name, params);
    } catch (const std::bad_alloc&) {
      tell("out of memory handling " + name);
    } catch (const std::exception& error) {
      if (name == "textDocument/didChange")
        tell("a change was rejected, nothing of it applied: " + std::string(error.what()));
      else
        note(name + " ignored: " + error.what());
    }
    return !writeFailed_;
  }
  if (!id->is_string() && !id->is_number_integer()) {
    replyError(nullptr, kInvalidRequest, "the request id is neither a number nor a string");
    return !writeFailed_;
  }
  request(*id, name, params);
  return !writeFailed_;
}

void server::request(const json& id, const std::string& method, const json& params) {
  json result;
  std::string text;  // the result as JSON text, for the large answers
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
      text = semanticTokens(params, false);
    } else if (method == "textDocument/semanticTokens/full/delta") {
      text = semanticTokens(params, true);
    } else if (method == "textDocument/semanticTokens/range") {
      text = semanticRange(params);
    } else if (method == "textDocument/diagnostic") {
      text = pullDiagnostics(params);
    } else if (method == "textDocument/hover") {
      result = hover(params);
    } else if (method == "textDocument/documentHighlight") {
      result = documentHighlight(params);
    } else if (method == "textDocument/completion") {
      result = completion(params);
    } else if (method == "textDocument/documentSymbol") {
      result = documentSymbol(params);
    } else if (method == "textDocument/foldingRange") {
      result = foldingRange(params);
    } else {
      throw requestError(kMethodNotFound, "no method " + method);
    }
    if (text.empty()) text = dumped(result);
    // The answer is made around the result in place: a large result is
    // moved along its own room rather than copied into a second one.
    std::string head = "{\"jsonrpc\":\"2.0\",\"id\":";
    head += dumped(id);
    head += ",\"result\":";
    text.insert(0, head);
    text += '}';
    sendText(text);
  } catch (const requestError& error) {
    replyError(id, error.code, error.what());
  } catch (const json::exception& error) {
    replyError(id, kInvalidParams, error.what());
  } catch (const std::bad_alloc&) {
    note("out of memory answering " + method);
    replyError(id, kInternalError, "out of memory");
  } catch (const std::exception& error) {
    note(method + " failed: " + error.what());
    replyError(id, kInternalError, error.what());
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
  const json& offered = optional(params, {"capabilities", "general", "positionEncodings"});
  if (offered.is_array() && std::find(offered.begin(), offered.end(), json("utf-8")) != offered.end())
    encoding_ = positionEncoding::utf8;
  pullDiagnostics_ = optional(params, {"capabilities", "textDocument", "diagnostic"}).is_object();
  const json& cap = optional(params, {"initializationOptions", "maxDiagnostics"});
  if (cap.is_number_unsigned()) maxDiagnostics_ = cap.get<std::size_t>();
  initialized_ = true;
  json legend = {{"tokenTypes", tokenTypes()}, {"tokenModifiers", json::array()}};
  json capabilities = {
      {"positionEncoding", encoding_ == positionEncoding::utf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
      {"semanticTokensProvider",
       {{"legend", std::move(legend)}, {"full", {{"delta", true}}}, {"range", true}}},
      {"hoverProvider", true},
      {"documentHighlightProvider", true},
      {"completionProvider", json::object()},
      {"documentSymbolProvider", true},
      {"foldingRangeProvider", true}};
  if (pullDiagnostics_)
    capabilities["diagnosticProvider"] = {{"interFileDependencies", false}, {"workspaceDiagnostics", false}};
  return {{"capabilities", std::move(capabilities)},
          {"serverInfo", {{"name", "lexer-lsp"}, {"version", LEXER_VERSION_STRING}}}};
}

server::openDocument& server::opened(const json& params) {
  const std::string& uri = uriOf(params);
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw requestError(kRequestFailed, "the document " + uri + " is not open");
  return found->second;
}

std::string server::semanticTokens(const json& params, bool delta) {
  openDocument& open = opened(params);
  const document& doc = open.doc;
  const json* previous = delta ? &member(params, "previousResultId") : nullptr;
  const std::string resultId = std::to_string(nextResultId_++);
  std::string text = "{\"resultId\":\"" + resultId + "\",";
  if (previous != nullptr && previous->is_string() && !open.tokensId.empty() &&
      previous->get_ref<const std::string&>() == open.tokensId) {
    text += "\"edits\":[";
    if (open.tokensChanged && open.keptOldNumbers) {
      // One edit since the tokens were sent, whose lines' numbers were
      // kept: the edit runs from the first number that differs to the last.
      std::size_t tokens = 0;
      const std::vector<std::uint32_t> now = regionNumbers(doc, open.changedFirst, open.changedEnd, encoding_, tokens);
      const std::vector<std::uint32_t>& old = open.oldNumbers;
      const std::size_t shorter = std::min(old.size(), now.size());
      std::size_t prefix = 0;
      while (prefix < shorter && old[prefix] == now[prefix]) ++prefix;
      std::size_t suffix = 0;
      while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
      if (prefix + suffix < old.size() || prefix + suffix < now.size()) {
        text += "{\"start\":";
        appendNumber(text, doc.semanticBefore(open.changedFirst) * 5 + prefix);
        text += ",\"deleteCount\":";
        appendNumber(text, old.size() - prefix - suffix);
        text += ",\"data\":[";
        for (std::size_t i = prefix; i < now.size() - suffix; ++i) {
          if (i > prefix) text += ',';
          appendNumber(text, now[i]);
        }
        text += "]}";
      }
    } else if (open.tokensChanged) {
      // The changed lines' tokens, and the first token after them, whose
      // line delta counts from the last of them.
      const std::size_t first = open.changedFirst, end = open.changedEnd;
      std::size_t previousLine = 0;
      doc.previousSemanticLine(first, previousLine);
      std::size_t following = 0;
      const bool followed = doc.nextSemanticLine(end, following);
      std::string data;
      bool opened = false;
      std::size_t count = 0;
      const std::size_t last = appendSemantic(doc, first, end, previousLine, encoding_, data, opened, count);
      if (followed) appendSemantic(doc, following, following + 1, last, encoding_, data, opened, count, 1);
      text += "{\"start\":";
      appendNumber(text, doc.semanticBefore(first) * 5);
      text += ",\"deleteCount\":";
      appendNumber(text, (open.oldTokens + (followed ? 1 : 0)) * 5);
      text += ",\"data\":[";
      text += data;
      text += "]}";
    }
    text += "]}";
  } else {
    text += "\"data\":[";
    bool opened = false;
    std::size_t count = 0;
    text.reserve(text.size() + doc.semanticTotal() * 16);
    appendSemantic(doc, 0, doc.lineCount(), 0, encoding_, text, opened, count);
    text += "]}";
  }
  open.tokensId = resultId;
  open.tokensChanged = false;
  open.keptOldNumbers = false;
  std::vector<std::uint32_t>().swap(open.oldNumbers);
  return text;
}

std::string server::semanticRange(const json& params) {
  openDocument& open = opened(params);
  const json& range = member(params, "range");
  const position start = positionOf(member(range, "start"));
  const position end = positionOf(member(range, "end"));
  const document& doc = open.doc;
  // The tokens of the lines the range touches, whole lines: the protocol
  // lets an answer hold more than the range.
  const std::size_t first = std::min(start.line, doc.lineCount());
  const std::size_t last = std::min(std::max(start.line, end.line) + 1, doc.lineCount());
  std::string text = "{\"data\":[";
  bool opened = false;
  std::size_t count = 0;
  appendSemantic(doc, first, last, 0, encoding_, text, opened, count);
  text += "]}";
  return text;
}

json server::hover(const json& params) {
  openDocument& open = opened(params);
  const position at = positionOf(member(params, "position"));
  const document& doc = open.doc;
  if (at.line >= doc.lineCount()) return nullptr;
  const std::size_t byte = doc.toByte(at.line, at.character, encoding_);
  const std::size_t count = doc.tokenCount(at.line);
  for (std::size_t k = 0; k < count; ++k) {
    const lineToken t = doc.token(at.line, k);
    const bool inside = t.length == 0 ? byte == t.column : byte >= t.column && byte < t.column + t.length;
    if (!inside) continue;
    const std::string text = std::string(categoryLabel(t.category)) + " `" + doc.tokenText(at.line, k) + "`";
    json result = {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
    result["range"] = rangeOf(at.line, doc.toClient(at.line, t.column, encoding_),
                              doc.toClient(at.line, t.column + t.length, encoding_));
    return result;
  }
  return nullptr;
}

namespace {

// The identifier at a position, as its line and token, or false.
bool identifierAt(const document& doc, position at, positionEncoding encoding, std::size_t& token) {
  if (at.line >= doc.lineCount()) return false;
  const std::size_t byte = doc.toByte(at.line, at.character, encoding);
  const std::size_t count = doc.tokenCount(at.line);
  for (std::size_t k = 0; k < count; ++k) {
    const lineToken t = doc.token(at.line, k);
    // A position just after a word stands on it too, as editors put the
    // cursor there.
    if (t.category == ID_NAME && byte >= t.column && byte <= t.column + t.length) {
      token = k;
      return true;
    }
  }
  return false;
}

std::string_view tokenBytes(const document& doc, std::size_t line, const lineToken& t) {
  return doc.line(line).substr(t.column, t.length);
}

}  // namespace

json server::documentHighlight(const json& params) {
  const document& doc = opened(params).doc;
  std::size_t k = 0;
  const position at = positionOf(member(params, "position"));
  if (!identifierAt(doc, at, encoding_, k)) return nullptr;
  const std::string name(tokenBytes(doc, at.line, doc.token(at.line, k)));
  json found = json::array();
  std::vector<std::size_t> columns;
  for (std::size_t line = 0; line < doc.lineCount(); ++line) {
    const std::size_t count = doc.tokenCount(line);
    bool converted = false;
    for (std::size_t i = 0; i < count; ++i) {
      const lineToken t = doc.token(line, i);
      if (t.category != ID_NAME || tokenBytes(doc, line, t) != name) continue;
      if (!converted) tokenColumns(doc, line, encoding_, columns);
      converted = true;
      json& item = found.emplace_back(json::value_t::object);
      item["range"] = rangeOf(line, columns[2 * i], columns[2 * i + 1]);
      item["kind"] = 1;
    }
  }
  return found;
}

json server::completion(const json& params) {
  const document& doc = opened(params).doc;
  std::set<std::string, std::less<>> names;
  for (std::size_t line = 0; line < doc.lineCount(); ++line) {
    const std::size_t count = doc.tokenCount(line);
    for (std::size_t i = 0; i < count; ++i) {
      const lineToken t = doc.token(line, i);
      if (t.category == ID_NAME) {
        const std::string_view name = tokenBytes(doc, line, t);
        if (names.find(name) == names.end()) names.emplace(name);
      }
    }
  }
  json items = json::array();
  for (const char* keyword : kKeywords) items.push_back({{"label", keyword}, {"kind", 14}});
  for (const std::string& name : names) items.push_back({{"label", name}, {"kind", 6}});
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

json server::documentSymbol(const json& params) {
  const document& doc = opened(params).doc;
  json symbols = json::array();
  std::vector<std::size_t> columns;
  for (std::size_t line = 0; line < doc.lineCount(); ++line) {
    const std::size_t count = doc.tokenCount(line);
    for (std::size_t i = 0; i + 1 < count; ++i) {
      const lineToken keyword = doc.token(line, i);
      if (keyword.category == COMMENT) break;  // a function commented out is none
      const lineToken name = doc.token(line, i + 1);
      if (keyword.category != KEYWORD || name.category != ID_NAME ||
          tokenBytes(doc, line, keyword) != "function")
        continue;
      tokenColumns(doc, line, encoding_, columns);
      json& symbol = symbols.emplace_back(json::value_t::object);
      symbol["name"] = std::string(tokenBytes(doc, line, name));
      symbol["kind"] = 12;  // Function
      symbol["range"] = rangeOf(line, columns[2 * i], columns[2 * (i + 1) + 1]);
      symbol["selectionRange"] = rangeOf(line, columns[2 * (i + 1)], columns[2 * (i + 1) + 1]);
    }
  }
  return symbols;
}

json server::foldingRange(const json& params) {
  const document& doc = opened(params).doc;
  json ranges = json::array();
  std::vector<std::size_t> opens;  // lines of the braces still open
  std::size_t commentRun = 0, commentStart = 0;
  const auto endCommentRun = [&](std::size_t line) {
    if (commentRun >= 2)
      ranges.push_back({{"startLine", commentStart}, {"endLine", line - 1}, {"kind", "comment"}});
    commentRun = 0;
  };
  for (std::size_t line = 0; line < doc.lineCount(); ++line) {
    const std::size_t count = doc.tokenCount(line);
    if (count > 0 && doc.token(line, 0).category == COMMENT) {
      if (commentRun++ == 0) commentStart = line;
    } else {
      endCommentRun(line);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const tokenCategory category = doc.token(line, i).category;
      if (category == COMMENT) break;  // the rest of the line is the comment's
      if (category == LEFT_CURLYBRACE) opens.push_back(line);
      if (category == RIGHT_CURLYBRACE && !opens.empty()) {
        const std::size_t from = opens.back();
        opens.pop_back();
        if (line > from) ranges.push_back({{"startLine", from}, {"endLine", line}});
      }
    }
  }
  endCommentRun(doc.lineCount());
  return ranges;
}

void server::didOpen(const json& params) {
  const json& item = member(params, "textDocument");
  const std::string& uri = stringMember(item, "uri");
  const std::string& text = stringMember(item, "text");
  const json& version = member(item, "version");
  openDocument open(text);
  if (version.is_number_integer()) open.version = version.get<std::int64_t>();
  open.unknowns = open.doc.unknownCount();
  open.diagnosticsId = nextDiagnosticsId_++;
  const auto where = documents_.insert_or_assign(uri, std::move(open)).first;
  publishDiagnostics(uri, where->second);
}

void server::didChange(const json& params) {
  const std::string& uri = uriOf(params);
  const json& version = member(member(params, "textDocument"), "version");
  if (!version.is_number_integer()) badParams("\"version\" is not an integer");
  const auto found = documents_.find(uri);
  if (found == documents_.end()) {
    note("a change of " + uri + ", which is not open, is ignored");
    return;
  }
  openDocument& open = found->second;
  const json& changes = member(params, "contentChanges");
  if (!changes.is_array()) badParams("\"contentChanges\" is not an array");
  // Every change is checked before the first is made.
  for (const json& change : changes) {
    stringMember(change, "text");
    if (change.contains("range")) {
      const json& range = member(change, "range");
      positionOf(member(range, "start"));
      positionOf(member(range, "end"));
    }
  }
  bool changed = false;
  for (const json& change : changes) {
    const std::string& text = change["text"].get_ref<const std::string&>();
    document& doc = open.doc;
    if (!change.contains("range")) {
      doc.replaceAll(text);
      open.tokensId.clear();
      open.tokensChanged = false;
      open.keptOldNumbers = false;
      changed = true;
      continue;
    }
    const json& range = change["range"];
    const position start = positionOf(range["start"]), end = positionOf(range["end"]);
    const std::size_t semanticBefore = doc.semanticTotal();
    const std::size_t unknownsBefore = doc.unknownCount();
    // The first edit since the tokens were sent keeps the numbers of the
    // lines it can change, so that the delta sends only what differs.
    std::size_t windowFirst = 0, windowEnd = 0, windowTokens = 0;
    const bool keep = !open.tokensId.empty() && !open.tokensChanged;
    if (keep) {
      windowFirst = std::min(std::min(start.line, end.line), doc.lineCount() - 1);
      windowEnd = std::max(std::min(std::max(start.line, end.line) + 1, doc.lineCount()), windowFirst + 1);
      open.oldNumbers = regionNumbers(doc, windowFirst, windowEnd, encoding_, windowTokens);
    }
    const touchedLines t = doc.replace(start, end, text, encoding_);
    const std::size_t unknownsAhead = doc.unknownsBefore(t.first);
    if (keep && t.first >= windowFirst && t.first + t.removed <= windowEnd) {
      open.changedFirst = windowFirst;
      open.changedEnd = windowEnd + t.count - t.removed;
      open.oldTokens = windowTokens;
      open.newTokens = doc.semanticBefore(open.changedEnd) - doc.semanticBefore(windowFirst);
      open.tokensChanged = true;
      open.keptOldNumbers = true;
    } else if (!open.tokensId.empty()) {
      open.keptOldNumbers = false;
      std::vector<std::uint32_t>().swap(open.oldNumbers);
      // What changed since the tokens were sent grows to take this edit in.
      if (!open.tokensChanged) {
        open.changedFirst = open.changedEnd = t.first;
        open.oldTokens = open.newTokens = 0;
      }
      const std::size_t from = std::min(open.changedFirst, t.first);
      const std::size_t reach = std::max(open.changedEnd, t.first + t.removed);
      const std::size_t regionEnd = reach + t.count - t.removed;
      const std::size_t ahead = doc.semanticBefore(from);
      const std::size_t upToEnd = doc.semanticBefore(regionEnd);
      // The tokens of the lines now before `regionEnd`, less those this edit
      // added, are those that stood before `reach`.
      open.oldTokens = open.oldTokens + (upToEnd + semanticBefore - doc.semanticTotal() - ahead) - open.newTokens;
      open.newTokens = upToEnd - ahead;
      open.changedFirst = from;
      open.changedEnd = regionEnd;
      open.tokensChanged = true;
    }
    // The published set changes when the count does, or when an edit
    // before the last one published touches some, or moves those after it.
    const std::size_t unknownsHere = doc.unknownsBefore(t.first + t.count) - unknownsAhead;
    const std::size_t unknownsWere = unknownsBefore - unknownsAhead - (doc.unknownCount() - unknownsAhead - unknownsHere);
    const std::size_t unknownsAfter = doc.unknownCount() - unknownsAhead - unknownsHere;
    if (doc.unknownCount() != unknownsBefore ||
        (unknownsAhead <= maxDiagnostics_ &&
         (unknownsHere > 0 || unknownsWere > 0 || (t.count != t.removed && unknownsAfter > 0))))
      changed = true;
  }
  open.version = version.get<std::int64_t>();
  if (changed) {
    open.diagnosticsId = nextDiagnosticsId_++;
    publishDiagnostics(uri, open);
  }
}

void server::didClose(const json& params) {
  const std::string& uri = uriOf(params);
  if (documents_.erase(uri) == 0) {
    note("a close of " + uri + ", which is not open, is ignored");
    return;
  }
  if (pullDiagnostics_) return;
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

std::string server::diagnosticItems(const std::string& uri, openDocument& open) {
  const document& doc = open.doc;
  std::string items;
  std::size_t listed = 0;
  std::vector<std::size_t> columns;
  std::size_t line = doc.nextLineWithUnknown(0);
  bool more = false;
  std::size_t moreLine = 0, moreFrom = 0, moreTo = 0;
  for (; line < doc.lineCount() && !more; line = doc.nextLineWithUnknown(line + 1)) {
    tokenColumns(doc, line, encoding_, columns);
    const std::size_t count = doc.tokenCount(line);
    for (std::size_t k = 0; k < count; ++k) {
      if (doc.token(line, k).category != UNKNOWN) continue;
      if (listed == maxDiagnostics_) {
        more = true;
        moreLine = line;
        moreFrom = columns[2 * k];
        moreTo = columns[2 * k + 1];
        break;
      }
      const std::string text = doc.tokenText(line, k);
      std::string message = "unrecognised token `" + text + "`";
      const std::string reason = unrecognisedReason(text);
      if (!reason.empty()) message += ": " + reason;
      json diagnostic = json::object();
      diagnostic["range"] = rangeOf(line, columns[2 * k], columns[2 * k + 1]);
      diagnostic["severity"] = 2;
      diagnostic["source"] = "lexer";
      diagnostic["message"] = std::move(message);
      if (!items.empty()) items += ',';
      items += dumped(diagnostic);
      ++listed;
    }
  }
  const bool capped = more;
  if (more) {
    const std::size_t rest = doc.unknownCount() - listed;
    json diagnostic = json::object();
    diagnostic["range"] = rangeOf(moreLine, moreFrom, moreTo);
    diagnostic["severity"] = 3;
    diagnostic["source"] = "lexer";
    diagnostic["message"] = std::to_string(rest) + " more unrecognised token" + (rest == 1 ? "" : "s") +
                            " from here on, not listed: the first " + std::to_string(listed) + " are";
    if (!items.empty()) items += ',';
    items += dumped(diagnostic);
  }
  if (capped && !open.capped) {
    send(windowMessage("window/logMessage", kMessageInfo,
                       "lexer-lsp: " + uri + " has " + std::to_string(doc.unknownCount()) +
                           " unrecognised tokens; the first " + std::to_string(listed) + " are listed"));
  }
  open.capped = capped;
  open.unknowns = doc.unknownCount();
  return items;
}

void server::publishDiagnostics(const std::string& uri, openDocument& open) {
  if (pullDiagnostics_) return;
  std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
  body += quoted(uri);
  body += ",\"version\":";
  body += std::to_string(open.version);
  body += ",\"diagnostics\":[";
  body += diagnosticItems(uri, open);
  body += "]}}";
  sendText(body);
}

std::string server::pullDiagnostics(const json& params) {
  const std::string& uri = uriOf(params);
  openDocument& open = opened(params);
  const std::string resultId = "d" + std::to_string(open.diagnosticsId);
  const json& previous = optional(params, {"previousResultId"});
  if (previous.is_string() && previous.get_ref<const std::string&>() == resultId)
    return "{\"kind\":\"unchanged\",\"resultId\":\"" + resultId + "\"}";
  return "{\"kind\":\"full\",\"resultId\":\"" + resultId + "\",\"items\":[" + diagnosticItems(uri, open) + "]}";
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
      session.tell(error);
    } else if (!session.handle(std::move(body))) {
      break;
    }
    if (session.writeFailed()) break;
  }
  if (session.writeFailed()) session.fail("a message could not be written");
  return session.exitStatus();
}

}  // namespace lexer_lsp
