// SPDX-License-Identifier: MIT
// dialogue_test.cpp - talks to a running lexer program over pipes, the way
// a user at a console would: each prompt must reach the pipe before the
// program blocks waiting for the input that answers it, the program must
// stay silent while the program lines are typed, and the final character
// must end the run while standard input is still open. These are what only
// the real program on real descriptors can show: its own stream set-up,
// its flushes reaching the pipe, a read that returns what has arrived. The
// dialogue's logic read by read (what is written before each read, which
// characters end the run, that nothing after the final character is read)
// is tested in-process in unit/dialogue_test.cpp.
//
// Silence is shown without waiting for a time: the test waits until the
// program is blocked reading standard input with nothing left in the pipe,
// so it has done all it will do with what it was sent, and then finds the
// output pipe empty. Where the system does not show where a process waits,
// those checks are skipped and the rest of the dialogue still runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/expected_output.h"

namespace {

using expectedOutput::afterInput;
using testSupport::ChildProcess;
using testSupport::firstDifference;

// The program is waiting for input and has written nothing since the last
// time its output was taken.
void expectSilentWait(ChildProcess& child, const std::string& after) {
  if (!ChildProcess::canSeeBlockedRead()) return;
  ASSERT_TRUE(child.waitUntilBlockedReadingInput()) << "after " << after;
  EXPECT_EQ(child.outputSoFar(), "") << "after " << after;
}

void expectExitedWithZero(ChildProcess& child) {
  const std::optional<int> status = child.waitForExit();
  ASSERT_TRUE(status.has_value())
      << "the program did not exit after the final character";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "the program " << testSupport::describeStatus(*status);
}

// Reads the output up to the input prompt, which must come before anything
// has been written to the program, and nothing after it.
void expectInputPrompt(ChildProcess& child) {
  const std::string& prompt = testSupport::beforeInput();
  const std::string arrived = child.readExpected(prompt);
  ASSERT_EQ(arrived, prompt) << firstDifference(arrived, prompt);
  expectSilentWait(child, "the input prompt");
}

TEST(Dialogue, PromptsComeBeforeEachWaitAndTheFinalCharacterEndsTheRun) {
  ChildProcess child;
  expectInputPrompt(child);

  // While the program is being typed, no line is answered: once all of
  // them are taken, nothing has come since the prompt.
  for (const char* line : {"x=3;\n", "\n", "y = \"a b\"; // two\n", " .\n"}) {
    ASSERT_TRUE(child.writeInput(line)) << "the program stopped reading";
  }
  expectSilentWait(child, "the program lines");
  ASSERT_TRUE(child.running());

  // The line "." ends the program; listing, report and the final prompt
  // follow, and the prompt must be readable before the last character is
  // sent.
  ASSERT_TRUE(child.writeInput(".\n"));
  const std::string expected = afterInput({"x=3;", "y = \"a b\"; // two", " ."},
                                          expectedOutput::notice("."),
                                          {{{"x", ID_NAME},
                                            {"=", ASSIGNEMT_OP},
                                            {"3", NUMERICAL_LITERAL},
                                            {";", SEMICOLON}},
                                           {{"y", ID_NAME},
                                            {"=", ASSIGNEMT_OP},
                                            {"\"a b\"", STRING_LITERAL},
                                            {";", SEMICOLON},
                                            {"//", COMMENT},
                                            {"two", ID_NAME}},
                                           {{".", UNKNOWN}}});
  const std::string report = child.readExpected(expected);
  ASSERT_EQ(report, expected) << firstDifference(report, expected);
  expectSilentWait(child, "the final prompt");

  // Empty lines and blanks do not end the wait.
  ASSERT_TRUE(child.writeInput("\n \t\n   "));
  expectSilentWait(child, "white space at the final prompt");
  ASSERT_TRUE(child.running()) << "white space ended the run";

  // The first other character does, with standard input still open, and
  // nothing is written after the prompt.
  ASSERT_TRUE(child.writeInput("q"));
  expectExitedWithZero(child);
  EXPECT_EQ(child.readToEnd(), std::optional<std::string>(""));
  EXPECT_EQ(child.errorOutput(), "");
}

}  // namespace
