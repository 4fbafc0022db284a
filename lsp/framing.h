// SPDX-License-Identifier: MIT
// framing.h - the base protocol's message frames: a header of
// "Name: value" lines ended by an empty line, with a Content-Length, then
// that many bytes of body.
#ifndef LEXER_LSP_FRAMING_H
#define LEXER_LSP_FRAMING_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

namespace lexer_lsp {

// The largest body the server takes: a message announcing more is read
// past in small pieces and dropped, so that no length, however large,
// makes it allocate more than this.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;
// The longest header line; a longer one cannot be a header of this protocol.
inline constexpr std::size_t kMaxHeaderLineBytes = 4096;

enum class frameStatus {
  message,   // body holds one whole message
  ended,     // the input ended between two messages
  skipped,   // a body over kMaxBodyBytes was read past; error says so
  broken     // the input can no longer be cut into messages; error says why
};

// Reads the next frame from in. Bodies are read in pieces as their bytes
// arrive, so a length larger than what follows costs no more memory than
// what does follow.
frameStatus readFrame(std::istream& in, std::string& body, std::string& error,
                      std::size_t maxBodyBytes = kMaxBodyBytes);

// Writes one frame holding body and flushes out; false when out has failed.
bool writeFrame(std::ostream& out, const std::string& body);

}  // namespace lexer_lsp

#endif  // LEXER_LSP_FRAMING_H
