// SPDX-License-Identifier: MIT
// Memory that runs out in the middle of the server's work: every large
// allocation of an open and of an edit (a block's text and tables, the
// message's text) is made to fail in turn. Small ones are left alone: the
// JSON library's destructor allocates, and one that fails there ends any
// program. The server
// says so, goes on answering, leaves each document either as it was or
// as the message made it, and std::cout as it found it.
#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "lsp_session.h"

namespace {

// The allocation of kLarge bytes or more that is to fail, counted down
// from the number set; -1: none.
long failAfter = -1;
constexpr std::size_t kLarge = 512;

void* allocate(std::size_t size) {
  if (size >= kLarge && failAfter >= 0 && failAfter-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace lsptest;

const std::string kUri = "file:///work/memory.lx";

// Keeps what the server writes in room reserved beforehand, so that the
// writing itself never allocates: the failures are the server's own.
class reservedBuffer : public std::streambuf {
 public:
  reservedBuffer() { text.reserve(1 << 20); }
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (text.size() == text.capacity()) return traits_type::eof();
    text.push_back(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t room = text.capacity() - text.size();
    const std::size_t taken = std::min(room, static_cast<std::size_t>(n));
    text.append(s, taken);
    return static_cast<std::streamsize>(taken);
  }
};

std::string program(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i)
    text += i % 5 == 0 ? "x" + std::to_string(i) + " = _bad + 1.2.3;\n" : "while (a <= \"b c\") { display(a); } // c\n";
  return text;
}

// The document the server holds has the lines and tokens of a document
// opened fresh on its text.
void expectWhole(const lexer_lsp::document& doc, const std::string& context) {
  const lexer_lsp::document fresh(doc.text());
  ASSERT_EQ(doc.lineCount(), fresh.lineCount()) << context;
  ASSERT_EQ(doc.unknownCount(), fresh.unknownCount()) << context;
  for (std::size_t line = 0; line < doc.lineCount(); ++line) {
    ASSERT_EQ(doc.line(line), fresh.line(line)) << context;
    ASSERT_EQ(doc.tokenCount(line), fresh.tokenCount(line)) << context;
  }
}

TEST(OutOfMemory, AnyAllocationOfAnOpenOrAnEditMayFailAndTheServerGoesOn) {
  // Over two blocks of lines, so that the failures fall inside the scan of
  // either block and between them.
  const std::string text = program(2 * lexer_lsp::document::kBlockLines + 7);
  const std::string open = didOpen(kUri, text).dump();
  const std::string change = edit(kUri, 2, 70, 0, 70, 0, "_y\n").dump();
  std::streambuf* const coutBuffer = std::cout.rdbuf();
  for (const bool editing : {false, true}) {
    bool reachedTheEnd = false;
    for (long n = 0; n < 20000 && !reachedTheEnd; ++n) {
      const std::string context = std::string(editing ? "edit" : "open") + ", allocation " + std::to_string(n);
      reservedBuffer written, logged;
      std::ostream out(&written), log(&logged);
      lexer_lsp::server session(out, log);
      session.handle(initialize().dump());
      if (editing) session.handle(open);
      failAfter = n;
      session.handle(editing ? change : open);
      reachedTheEnd = failAfter >= 0;
      failAfter = -1;
      ASSERT_EQ(std::cout.rdbuf(), coutBuffer) << context;
      if (!reachedTheEnd) {
        EXPECT_NE(logged.text.find("out of memory"), std::string::npos) << context << ": " << logged.text;
      }
      const auto found = session.documents().find(kUri);
      if (found != session.documents().end()) {
        expectWhole(found->second.doc, context);
        const std::string now = found->second.doc.text();
        if (editing) {
          // The edit is made whole or not at all.
          std::string edited = text;
          std::size_t at = 0;
          for (int line = 0; line < 70; ++line) at = edited.find('\n', at) + 1;
          edited.insert(at, "_y\n");
          ASSERT_TRUE(now == text || now == edited) << context;
        } else {
          ASSERT_EQ(now, text) << context;
        }
      }
      written.text.clear();
      session.handle(request(5, "shutdown", nullptr).dump());
      const std::vector<json> answers = messagesOf(written.text);
      ASSERT_FALSE(answers.empty()) << context;
      EXPECT_TRUE(answers.back().contains("result")) << context << ": the server did not go on";
    }
    EXPECT_TRUE(reachedTheEnd) << "the open never ended without a failure";
  }
}

}  // namespace
