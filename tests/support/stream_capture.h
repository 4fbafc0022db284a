// SPDX-License-Identifier: MIT
// stream_capture.h - the one way tests and fuzz replays capture what the
// library writes to a standard stream: the stream's buffer is swapped for a
// recording one, which keeps every byte and the place of every flush, or
// for any buffer a test brings.
#ifndef LEXER_TESTS_SUPPORT_STREAM_CAPTURE_H
#define LEXER_TESTS_SUPPORT_STREAM_CAPTURE_H

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace testSupport {

// A stream buffer without a put area: every character reaches overflow or
// xsputn at once, so the recorded text is exactly what was written, and
// every flush (sync) is recorded as the number of bytes written before it.
class RecordingBuffer : public std::streambuf {
 public:
  const std::string& text() const { return text_; }
  const std::vector<std::size_t>& flushOffsets() const { return flushes_; }

  // Hands over the text recorded so far and starts again from nothing.
  std::string take() {
    std::string taken;
    taken.swap(text_);
    flushes_.clear();
    return taken;
  }

 protected:
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      text_.push_back(traits_type::to_char_type(ch));
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    flushes_.push_back(text_.size());
    return 0;
  }

 private:
  std::string text_;
  std::vector<std::size_t> flushes_;
};

// Puts `buffer` under `stream` for as long as it lives, or until restore().
// Restoring also clears the stream's state, since a test may have left it
// failed on purpose and the next user of the stream must not inherit that.
class StreamRedirect {
 public:
  StreamRedirect(std::ostream& stream, std::streambuf& buffer)
      : stream_(stream), previous_(stream.rdbuf(&buffer)) {}
  ~StreamRedirect() { restore(); }
  StreamRedirect(const StreamRedirect&) = delete;
  StreamRedirect& operator=(const StreamRedirect&) = delete;

  void restore() {
    if (restored_) return;
    stream_.rdbuf(previous_);  // which clears the state as well
    restored_ = true;
  }

 private:
  std::ostream& stream_;
  std::streambuf* previous_;
  bool restored_ = false;
};

// Records everything written to a stream, for as long as it lives or until
// restore().
class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& stream) : redirect_(stream, buffer_) {}

  const std::string& text() const { return buffer_.text(); }
  const std::vector<std::size_t>& flushOffsets() const {
    return buffer_.flushOffsets();
  }
  std::string take() { return buffer_.take(); }
  void restore() { redirect_.restore(); }

 private:
  RecordingBuffer buffer_;  // built before, and gone after, the redirect
  StreamRedirect redirect_;
};

}  // namespace testSupport

#endif  // LEXER_TESTS_SUPPORT_STREAM_CAPTURE_H
