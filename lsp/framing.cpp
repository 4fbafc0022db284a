// SPDX-License-Identifier: MIT
#include "lsp/framing.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lexer_lsp {
namespace {

// Cuts an input stream into messages and writes messages out in the same form. readFrame takes
// lines from readHeaderLine until an empty one, keeps the Content-Length, then reads that many
// bytes into body or has skipBytes drop them. Nothing but the stream's position carries over
// between calls, so each call must begin at the first byte of a header. Bodies, kept or dropped,
// pass in pieces of at most kPiece bytes.
constexpr std::size_t kPiece = std::size_t{64} << 10;

enum class lineStatus { line, ended, tooLong };

// Reads one header line up to its line feed; a carriage return before the
// line feed is dropped.
lineStatus readHeaderLine(std::istream& in, std::string& line) {
  line.clear();
  for (;;) {
    const std::istream::int_type c = in.get();
    if (c == std::istream::traits_type::eof()) return lineStatus::ended;
    if (c == '\n') break;
    // The limit counts a carriage return too, since that is dropped only once the line feed is
    // met.
    if (line.size() == kMaxHeaderLineBytes) return lineStatus::tooLong;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return lineStatus::line;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Reads and drops count bytes, or up to the end of the input; true when
// all of them were there.
bool skipBytes(std::istream& in, std::uint64_t count) {
  while (count > 0) {
    // Pieces keep the count within streamsize, which a 64-bit length may exceed.
    const std::streamsize piece =
        static_cast<std::streamsize>(std::min<std::uint64_t>(count, kPiece));
    in.ignore(piece);
    const std::streamsize got = in.gcount();
    count -= static_cast<std::uint64_t>(got);
    if (got < piece) return false;
  }
  return true;
}

}  // namespace

frameStatus readFrame(std::istream& in, std::string& body, std::string& error,
                      std::size_t maxBodyBytes) {
  body.clear();
  error.clear();
  std::string line;
  bool haveLength = false;
  bool lengthOverflows = false;
  std::uint64_t length = 0;
  bool first = true;
  for (;;) {
    const lineStatus status = readHeaderLine(in, line);
    if (status == lineStatus::ended) {
      // Only an end before the first byte of a header is a normal one; even a lone carriage return
      // stays in line and makes the frame broken.
      if (first && line.empty()) return frameStatus::ended;
      error = "the input ended inside a message header";
      return frameStatus::broken;
    }
    if (status == lineStatus::tooLong) {
      error = "a header line is longer than " +
              std::to_string(kMaxHeaderLineBytes) + " bytes";
      return frameStatus::broken;
    }
    first = false;
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      error = "a header line has no colon";
      return frameStatus::broken;
    }
    if (!equalsIgnoringCase(trimmed(line.substr(0, colon)), "content-length"))
      continue;  // Content-Type, or a header of some later version
    const std::string value = trimmed(line.substr(colon + 1));
    // Digits alone pass, so a sign is refused and digit - '0' below stays within 0 to 9.
    if (value.empty() ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      error = "Content-Length is not a number";
      return frameStatus::broken;
    }
    // A repeated Content-Length starts over, so the last one counts.
    haveLength = true;
    lengthOverflows = false;
    length = 0;
    for (const char digit : value) {
      const std::uint64_t d = static_cast<std::uint64_t>(digit - '0');
      // Tested before multiplying, as unsigned arithmetic would wrap silently. With
      // 1844674407370955161 read so far, a 5 still fits and gives 2^64 - 1, while a 6 lowers the
      // bound by one and overflows.
      if (length > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        lengthOverflows = true;
        break;
      }
      length = length * 10 + d;
    }
  }
  if (!haveLength) {
    error = "a message header has no Content-Length";
    return frameStatus::broken;
  }
  if (lengthOverflows || length > maxBodyBytes) {
    error = "a message of " + (lengthOverflows ? std::string("more than 2^64") : std::to_string(length)) +
            " bytes is larger than the " + std::to_string(maxBodyBytes) +
            " bytes taken, and is dropped";
    // An overflowing length gives no count to skip by, so the next header cannot be found. After a
    // full skip the stream stands at the next header and reading can go on.
    if (lengthOverflows || !skipBytes(in, length)) {
      error += "; the input ended inside it";
      return frameStatus::broken;
    }
    return frameStatus::skipped;
  }
  // The body grows as its bytes arrive.
  std::size_t remaining = static_cast<std::size_t>(length);
  while (remaining > 0) {
    const std::size_t piece = std::min(remaining, kPiece);
    const std::size_t had = body.size();
    body.resize(had + piece);
    in.read(body.data() + had, static_cast<std::streamsize>(piece));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    // Cuts off the zero bytes resize added beyond what was read, so the error below reports the
    // true count.
    body.resize(had + got);
    if (got < piece) {
      error = "the input ended inside a message body (" + std::to_string(length) +
              " bytes announced, " + std::to_string(body.size()) + " there)";
      body.clear();
      return frameStatus::broken;
    }
    remaining -= got;
  }
  return frameStatus::message;
}

bool writeFrame(std::ostream& out, const std::string& body) {
  // The length is in bytes, as std::string counts them, not in characters.
  out << "Content-Length: " << body.size() << "\r\n\r\n";
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace lexer_lsp
