// SPDX-License-Identifier: MIT
// dialogue_fuzzer.cpp - the console dialogue on arbitrary standard input,
// whole and with a read that fails. The whole output is predicted from the
// input: the fixed texts, the listing of the lines kept, and the notices
// and report the reference lexer gives for them
// (tests/support/expected_dialogue.h).
//
// Each input runs twice, handed over by a scripted stream buffer in pieces
// of a size the input picks, which checks at every read that std::cout was
// flushed after its last write. The first run ends at the input's end and
// must succeed. In the second, the read of one byte fails, at an offset the
// input's first two bytes pick: if the dialogue comes to that byte, the
// output must be that of the input cut there and the status inputFailed,
// with nothing read after the failure; if not, the run is the first one.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <istream>
#include <string>
#include <string_view>

#include "driver/dialogue.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/expected_dialogue.h"
#include "tests/support/expected_output.h"
#include "tests/support/scripted_input.h"
#include "tests/support/stream_capture.h"

using expectedOutput::kPrompt;

namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct fuzzedRun {
  runStatus status;
  std::string output;
};

fuzzedRun run(const std::string& input,
              testSupport::scriptedInputOptions options) {
  testSupport::RecordingBuffer recorded;
  testSupport::StreamRedirect redirect(std::cout, recorded);
  testSupport::ScriptedInput scripted(input, recorded, options);
  std::istream stream(&scripted);
  const runStatus status = runDialogue(stream);  // must return, whatever
  redirect.restore();
  FUZZ_CHECK(scripted.unflushedReads().empty());
  FUZZ_CHECK(scripted.readsAfterFailure() == 0);
  return {status, recorded.take()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Pieces of 1 to 7 bytes, or a line per read.
  const std::size_t piece = size > 2 ? data[2] % 8 : testSupport::kLinePerRead;

  const fuzzedRun whole = run(input, {.piece = piece});
  FUZZ_CHECK(whole.status == runStatus::succeeded);
  const std::string& output = whole.output;

  // The final prompt ends the output and begins a line of its own. No other
  // line of the output can begin with it: listing lines begin with "Line[",
  // token lines with "Token[", notices with "[", and no line of the input
  // can hold a line feed.
  FUZZ_CHECK(output.size() >= kPrompt.size() &&
             output.compare(output.size() - kPrompt.size(), kPrompt.size(),
                            kPrompt) == 0);
  FUZZ_CHECK(occurrences(output, std::string("\n") + kPrompt) == 1);

  // Every kept input line is listed in the second listing, in order.
  const std::string& before = expectedDialogue::beforeInput();
  FUZZ_CHECK(output.compare(0, before.size(), before) == 0);
  const std::string secondListing =
      expectedOutput::listing(expectedDialogue::keptLines(input));
  FUZZ_CHECK(
      output.compare(before.size(), secondListing.size(), secondListing) == 0);

  // And the rest is exactly the analysis of those lines.
  FUZZ_CHECK(output == expectedDialogue::wholeRun(input));

  // The same input with the read of one byte failing.
  const std::size_t picked =
      size >= 2 ? static_cast<std::size_t>(data[0] | data[1] << 8) : 0;
  const std::size_t failAt = picked % (size + 1);
  const fuzzedRun cut =
      run(input, {.piece = piece,
                  .failure = testSupport::inputFailure::readError,
                  .failAt = failAt});
  if (expectedDialogue::readsByte(input, failAt)) {
    FUZZ_CHECK(cut.status == runStatus::inputFailed);
    FUZZ_CHECK(cut.output ==
               expectedDialogue::wholeRun(input.substr(0, failAt)));
  } else {
    FUZZ_CHECK(cut.status == runStatus::succeeded);
    FUZZ_CHECK(cut.output == output);
  }
  return 0;
}
