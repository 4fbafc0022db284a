// SPDX-License-Identifier: MIT
// dialogue_test.cpp - the console dialogue in-process, on a scripted
// standard input (tests/support/scripted_input.h) and a recording standard
// output: the whole output, the status the run ends with, that standard
// output is flushed before every read, and that a failed read or memory
// that runs out at any byte ends the input there. It runs wherever the
// tests run, under an emulator too.
#include "driver/dialogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "test_support.h"
#include "tests/support/expected_dialogue.h"
#include "tests/support/expected_output.h"
#include "tests/support/scripted_input.h"

namespace {

using testSupport::inputFailure;
using testSupport::kLinePerRead;
using testSupport::RecordingBuffer;
using testSupport::ScriptedInput;
using testSupport::scriptedInputOptions;

std::string statusName(runStatus status) {
  switch (status) {
    case runStatus::succeeded: return "succeeded";
    case runStatus::outputFailed: return "outputFailed";
    case runStatus::inputFailed: return "inputFailed";
    case runStatus::outOfMemory: return "outOfMemory";
  }
  return "?";
}

// What one in-process run did.
struct dialogueRun {
  runStatus status = runStatus::succeeded;
  std::string output;
  std::size_t reads = 0;
  std::size_t delivered = 0;
  std::size_t readsAfterFailure = 0;
  std::vector<std::size_t> unflushedReads;
  std::vector<testSupport::readMoment> moments;
};

// Runs the dialogue on `input`, with std::cout recorded.
dialogueRun runOn(const std::string& input, scriptedInputOptions options) {
  RecordingBuffer recorded;
  const unit::StreamRedirect redirect(std::cout, recorded);
  ScriptedInput scripted(input, recorded, options);
  std::istream stream(&scripted);
  dialogueRun run;
  run.status = runDialogue(stream);
  run.output = recorded.take();
  run.reads = scripted.reads();
  run.delivered = scripted.delivered();
  run.readsAfterFailure = scripted.readsAfterFailure();
  run.unflushedReads = scripted.unflushedReads();
  run.moments = scripted.readMoments();
  return run;
}

// The pieces in which each case's input is handed over: one byte, a few,
// one line, and more than any case holds.
const std::size_t kPieces[] = {1, 3, 4, kLinePerRead, 1 << 16};

std::string pieceName(std::size_t piece) {
  return piece == kLinePerRead ? "one line" : std::to_string(piece) + " bytes";
}

// Inputs that end without a failure: whole dialogues and early ends.
struct endCase {
  const char* name;
  std::string input;
};

const endCase kEndCases[] = {
    {"nothing", ""},
    {"end_line_only", ".\nq"},
    {"short_run", "x=3;\n.\nq"},
    {"capital_q", "x=3;\n.\nQ"},
    {"other_letter_at_the_prompt", "x=3;\n.\nx"},
    {"full_stop_at_the_prompt", "x=3;\n.\n."},
    {"program_lines_of_every_kind",
     "x=3;\n\ny = \"a b\"; // two\n .\n.\nq"},
    {"blank_lines_and_blanks_at_the_prompt", "x=3;\n\n  \n.\n\n \t\nQ"},
    {"crlf_line_ends", "x=3;\r\ny=4;\r\n.\r\nq"},
    {"ends_inside_the_only_line", "x=3"},
    {"ends_after_a_carriage_return", "x=3;\r"},
    {"ends_before_the_end_line", "x=3;\ny=\"a b\";\n"},
    {"ends_right_after_the_end_line", "x=3;\n.\n"},
    {"ends_at_the_final_prompt", "x=3;\n.\n \n\t"},
    {"more_after_the_final_character", "x=3;\n.\nq and more\nz=1;\n.\n"},
    {"unknown_tokens", "_x = 1.2.3;\n#\n.\nq"},
    {"long_line", std::string(10000, 'w') + "\n.\nq"},
};

TEST(DialogueInProcess, WholeOutputStatusAndAFlushBeforeEveryRead) {
  for (const endCase& c : kEndCases) {
    for (const std::size_t piece : kPieces) {
      const dialogueRun run = runOn(c.input, {.piece = piece});
      const std::string where = std::string(c.name) + ", " + pieceName(piece);
      EXPECT_EQ(statusName(run.status), "succeeded") << where;
      EXPECT_EQ(run.output, expectedDialogue::wholeRun(c.input)) << where;
      EXPECT_TRUE(run.unflushedReads.empty())
          << where << ": output not flushed before reads at output bytes "
          << testing::PrintToString(run.unflushedReads);
      EXPECT_GT(run.reads, 0u) << where;
    }
  }
}

// Silence and prompts, read by read: while the program lines come in, the
// dialogue has written the input prompt and nothing more; once the line
// "." has come, every read finds the report and the final prompt written.
// The final character is the last byte it asks for.
TEST(DialogueInProcess, SilentWhileTheProgramIsTypedAndEachPromptBeforeItsWait) {
  for (const endCase& c : kEndCases) {
    const std::optional<std::size_t> loopEnd =
        expectedDialogue::endLineEnd(c.input);
    const std::size_t prompted = expectedDialogue::beforeInput().size();
    const std::size_t answered = expectedDialogue::wholeRun(c.input).size();
    for (const std::size_t piece : kPieces) {
      const dialogueRun run = runOn(c.input, {.piece = piece});
      const std::string where = std::string(c.name) + ", " + pieceName(piece);
      for (const testSupport::readMoment& read : run.moments) {
        const bool atTheFinalPrompt = loopEnd && read.delivered >= *loopEnd;
        EXPECT_EQ(read.written, atTheFinalPrompt ? answered : prompted)
            << where << ": the read after byte " << read.delivered;
      }
      const std::optional<std::size_t> last =
          expectedDialogue::finalCharacterAt(c.input);
      if (last && piece == 1) {
        EXPECT_EQ(run.delivered, *last + 1) << where;
      }
    }
  }
}

// The check itself: a read after a write that was not flushed is seen.
TEST(DialogueInProcess, ScriptedInputSeesAnUnflushedPrompt) {
  RecordingBuffer recorded;
  const unit::StreamRedirect redirect(std::cout, recorded);
  ScriptedInput scripted("q", recorded);
  std::istream stream(&scripted);
  std::cout << "prompt ";
  char c = 0;
  stream >> c;
  EXPECT_EQ(scripted.unflushedReads(), std::vector<std::size_t>{7});
  std::cout.flush();
  stream >> c;  // the end of input, read after a flush
  EXPECT_EQ(scripted.unflushedReads(), std::vector<std::size_t>{7});
}

// A failure at a byte of the input. A read error ends the input there, as
// its end would: the output is that of the input cut at that byte, and the
// run ends with inputFailed. Memory that runs out ends the run: nothing
// after the output so far. Either way the input is read no more. A failure
// past the final character is never met.
struct failureCase {
  const char* name;
  std::string input;
  std::size_t failAt;
};

const std::string kLongLine = std::string(9000, 'w') + "=1;";

const failureCase kFailureCases[] = {
    {"at_the_first_byte", "x=3;\n.\nq", 0},
    {"inside_the_first_line", "x=3;\n.\nq", 2},
    {"right_after_a_line_feed", "x=3;\ny=4;\n.\nq", 5},
    {"between_carriage_return_and_line_feed", "x=3;\r\n.\nq", 5},
    {"among_empty_lines", "x=3;\n\n\n\ny=4;\n.\nq", 7},
    {"inside_the_end_line", "x=3;\n.\nq", 6},
    {"inside_an_end_line_of_crlf", "x=3;\n.\r\nq", 7},
    {"at_the_final_character", "x=3;\n.\nq", 7},
    {"among_blanks_at_the_final_prompt", "x=3;\n.\n  \n q", 9},
    {"at_the_end_of_a_run_that_ends_early", "x=3;\ny=4;", 9},
    {"at_the_end_after_the_end_line", "x=3;\n.\n", 7},
    {"past_the_final_character", "x=3;\n.\nq", 8},
    {"past_the_final_character_with_more", "x=3;\n.\nq\nz", 9},
    // Across the seams of pieces of 3, 4 and 4096 bytes and of a long line.
    {"at_a_seam_of_four", "ab;\ncd;\nef;\n.\nq", 4},
    {"one_before_a_seam_of_four", "ab;\ncd;\nef;\n.\nq", 7},
    {"one_after_a_seam_of_four", "ab;\ncd;\nef;\n.\nq", 9},
    {"at_a_seam_of_three", "ab;\ncd;\nef;\n.\nq", 6},
    {"inside_a_long_line_at_a_seam", kLongLine + "\n.\nq", 4096},
    {"inside_a_long_line_after_a_seam", kLongLine + "\n.\nq", 8193},
    {"right_after_a_long_line", kLongLine + "\n.\nq", kLongLine.size() + 1},
};

TEST(DialogueInProcess, ReadErrorEndsTheInputAtThatByte) {
  for (const failureCase& c : kFailureCases) {
    for (const std::size_t piece : kPieces) {
      const dialogueRun run =
          runOn(c.input, {.piece = piece,
                          .failure = inputFailure::readError,
                          .failAt = c.failAt});
      const std::string where = std::string(c.name) + ", " + pieceName(piece);
      const bool met = expectedDialogue::readsByte(c.input, c.failAt);
      EXPECT_EQ(statusName(run.status), met ? "inputFailed" : "succeeded")
          << where;
      const std::string seen = met ? c.input.substr(0, c.failAt) : c.input;
      EXPECT_EQ(run.output, expectedDialogue::wholeRun(seen)) << where;
      EXPECT_EQ(run.readsAfterFailure, 0u) << where;
      EXPECT_TRUE(run.unflushedReads.empty()) << where;
    }
  }
}

TEST(DialogueInProcess, MemoryRunningOutInAReadEndsTheRunThere) {
  for (const failureCase& c : kFailureCases) {
    for (const std::size_t piece : kPieces) {
      const dialogueRun run =
          runOn(c.input, {.piece = piece,
                          .failure = inputFailure::outOfMemory,
                          .failAt = c.failAt});
      const std::string where = std::string(c.name) + ", " + pieceName(piece);
      if (!expectedDialogue::readsByte(c.input, c.failAt)) {
        EXPECT_EQ(statusName(run.status), "succeeded") << where;
        EXPECT_EQ(run.output, expectedDialogue::wholeRun(c.input)) << where;
        continue;
      }
      EXPECT_EQ(statusName(run.status), "outOfMemory") << where;
      EXPECT_EQ(run.readsAfterFailure, 0u) << where;
      // Failing in the input loop, the run ends after the input prompt; at
      // the final prompt, after it.
      const std::optional<std::size_t> loopEnd =
          expectedDialogue::endLineEnd(c.input);
      const bool atTheFinalPrompt = loopEnd && c.failAt >= *loopEnd;
      const std::string& before = expectedDialogue::beforeInput();
      EXPECT_EQ(run.output,
                atTheFinalPrompt ? expectedDialogue::wholeRun(c.input) : before)
          << where;
    }
  }
}

// A stream buffer under std::cout whose every write fails.
class failingOutput : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Output that cannot be written does not stop the input from being read to
// its end. When more than one thing fails, the status is the most severe:
// memory, then input, then output.
struct outcomeCase {
  const char* name;
  inputFailure failure;
  const char* status;
};

const outcomeCase kOutcomeCases[] = {
    {"output_alone", inputFailure::none, "outputFailed"},
    {"output_and_input", inputFailure::readError, "inputFailed"},
    {"output_and_memory", inputFailure::outOfMemory, "outOfMemory"},
};

TEST(DialogueInProcess, FailedOutputReadsAllInputAndTheWorstFailureIsTold) {
  const std::string input = "x=3;\ny=4;\n.\nq";
  for (const outcomeCase& c : kOutcomeCases) {
    RecordingBuffer watched;  // no output arrives; every read is "flushed"
    ScriptedInput scripted(
        input, watched,
        {.piece = 1,
         .failure = c.failure,
         .failAt = c.failure == inputFailure::none ? 0u : 5u});
    std::istream stream(&scripted);
    failingOutput failing;
    {
      const unit::StreamRedirect redirect(std::cout, failing);
      EXPECT_EQ(statusName(runDialogue(stream)), c.status) << c.name;
    }
    if (c.failure == inputFailure::none) {
      EXPECT_EQ(scripted.delivered(), input.size()) << c.name;
    } else {
      EXPECT_EQ(scripted.delivered(), 5u) << c.name;
      EXPECT_EQ(scripted.readsAfterFailure(), 0u) << c.name;
    }
  }
}

// The messages main writes, one per failure.
TEST(DialogueInProcess, EachFailureHasItsOneLine) {
  EXPECT_EQ(failureMessage(runStatus::succeeded), nullptr);
  EXPECT_STREQ(failureMessage(runStatus::outputFailed),
               "lexer: cannot write standard output");
  EXPECT_STREQ(failureMessage(runStatus::inputFailed),
               "lexer: cannot read standard input");
  EXPECT_STREQ(failureMessage(runStatus::outOfMemory), "lexer: out of memory");
}

// The dialogue sets its own exception mask on the stream while it runs and
// gives the caller's back, after a failure too.
TEST(DialogueInProcess, CallersExceptionMaskIsGivenBack) {
  for (const inputFailure failure :
       {inputFailure::none, inputFailure::readError,
        inputFailure::outOfMemory}) {
    RecordingBuffer recorded;
    const unit::StreamRedirect redirect(std::cout, recorded);
    ScriptedInput scripted("x=3;\n", recorded,
                           {.piece = 1, .failure = failure, .failAt = 2});
    std::istream stream(&scripted);
    stream.exceptions(std::ios::eofbit);
    static_cast<void>(runDialogue(stream));
    EXPECT_EQ(stream.exceptions(), std::ios::eofbit);
  }
}

}  // namespace
