// SPDX-License-Identifier: MIT
// discarding_buffer.h - a stream buffer that drops what is written to it,
// and a scope that puts one under std::cout.
#ifndef LEXER_BENCH_DISCARDING_BUFFER_H
#define LEXER_BENCH_DISCARDING_BUFFER_H

#include <cstddef>
#include <iostream>
#include <streambuf>

// Counts the bytes written and keeps none. It has no put area, so every
// write reaches xsputn or overflow; flushes are free.
class discardingBuffer : public std::streambuf {
 public:
  std::size_t bytesWritten() const { return bytesWritten_; }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++bytesWritten_;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char_type*, std::streamsize count) override {
    bytesWritten_ += static_cast<std::size_t>(count);
    return count;
  }

 private:
  std::size_t bytesWritten_ = 0;
};

// While it lives, std::cout writes into a discarding buffer.
class discardedCout {
 public:
  discardedCout() : saved_(std::cout.rdbuf(&buffer_)) {}
  ~discardedCout() { std::cout.rdbuf(saved_); }
  discardedCout(const discardedCout&) = delete;
  discardedCout& operator=(const discardedCout&) = delete;

  std::size_t bytesWritten() const { return buffer_.bytesWritten(); }

 private:
  discardingBuffer buffer_;
  std::streambuf* saved_;
};

#endif  // LEXER_BENCH_DISCARDING_BUFFER_H
