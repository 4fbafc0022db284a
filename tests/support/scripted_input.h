// SPDX-License-Identifier: MIT
// scripted_input.h - a stream buffer that plays a console's standard input
// to the dialogue in-process: it hands the input over in pieces, one piece
// per read (per underflow), as a terminal or a pipe hands over what has
// arrived; it can fail at a chosen byte, with a read error or with memory
// that runs out; and at every read it checks that standard output was
// flushed after its last write, so that a prompt is always visible before
// the program waits, and records how much had been written by then, so
// that a test sees what the program had answered before it waited.
#ifndef LEXER_TESTS_SUPPORT_SCRIPTED_INPUT_H
#define LEXER_TESTS_SUPPORT_SCRIPTED_INPUT_H

#include <algorithm>
#include <cstddef>
#include <ios>
#include <new>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/stream_capture.h"

namespace testSupport {

enum class inputFailure {
  none,         // the input ends after its last byte
  readError,    // the read of byte failAt throws std::ios_base::failure
  outOfMemory,  // the read of byte failAt throws std::bad_alloc
};

// How a read of standard input hands the input over.
inline constexpr std::size_t kLinePerRead = 0;  // up to the next line feed

struct scriptedInputOptions {
  // Bytes per read at most; kLinePerRead for one line (with its line
  // feed) per read.
  std::size_t piece = kLinePerRead;
  inputFailure failure = inputFailure::none;
  // The byte whose read fails: 0 fails the first read, input.size() takes
  // the place of the end of input.
  std::size_t failAt = 0;
};

// One read of standard input: the bytes handed over before it, and the
// bytes of output written by then.
struct readMoment {
  std::size_t delivered;
  std::size_t written;
};

class ScriptedInput : public std::streambuf {
 public:
  // `output` is the buffer under std::cout, which every read checks.
  ScriptedInput(std::string input, const RecordingBuffer& output,
                scriptedInputOptions options = {})
      : input_(std::move(input)), output_(output), options_(options) {}

  std::size_t reads() const { return reads_; }
  // The bytes handed over so far.
  std::size_t delivered() const { return position_; }
  bool failed() const { return failed_; }
  // Reads made after the failing one, which must not be tried.
  std::size_t readsAfterFailure() const { return readsAfterFailure_; }
  // For each read that found output written and not flushed: how many
  // bytes of output had been written by then.
  const std::vector<std::size_t>& unflushedReads() const {
    return unflushedReads_;
  }
  const std::vector<readMoment>& readMoments() const { return moments_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ++reads_;
    if (failed_) ++readsAfterFailure_;
    const std::vector<std::size_t>& flushes = output_.flushOffsets();
    const std::size_t flushed = flushes.empty() ? 0 : flushes.back();
    if (output_.text().size() != flushed) {
      unflushedReads_.push_back(output_.text().size());
    }
    moments_.push_back({position_, output_.text().size()});
    if (options_.failure != inputFailure::none &&
        position_ == options_.failAt) {
      failed_ = true;
      if (options_.failure == inputFailure::outOfMemory) throw std::bad_alloc();
      throw std::ios_base::failure("the read of standard input failed");
    }
    if (position_ >= input_.size()) return traits_type::eof();
    std::size_t end = input_.size();
    if (options_.piece == kLinePerRead) {
      const std::size_t feed = input_.find('\n', position_);
      if (feed != std::string::npos) end = feed + 1;
    } else {
      end = std::min(end, position_ + options_.piece);
    }
    if (options_.failure != inputFailure::none && options_.failAt > position_) {
      end = std::min(end, options_.failAt);
    }
    char* const begin = input_.data() + position_;
    setg(begin, begin, input_.data() + end);
    position_ = end;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string input_;
  const RecordingBuffer& output_;
  scriptedInputOptions options_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
  bool failed_ = false;
  std::size_t readsAfterFailure_ = 0;
  std::vector<std::size_t> unflushedReads_;
  std::vector<readMoment> moments_;
};

}  // namespace testSupport

#endif  // LEXER_TESTS_SUPPORT_SCRIPTED_INPUT_H
