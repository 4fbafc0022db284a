// dialogue_test.cpp - talks to a running lexer program over pipes, the way
// a user at a console would: each prompt must be readable before the
// program waits for the input that answers it, the program must stay silent
// while the program lines are typed, and the final character must end the
// run while standard input is still open.
//
// The quiet periods are checked by waiting a short while and finding that
// nothing arrived; the waits are pauses, not measurements of speed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "child_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kProgram = LEXER_E2E_PROGRAM;
const std::string kDataDir = LEXER_E2E_DATA_DIR;

// Long enough for a program that wrongly answers a line to have answered.
constexpr auto kQuietWait = 300ms;

constexpr char kStar29[] = "*****************************";

std::string sampleAnalysis() {
  return e2e::readFile(kDataDir + "/sample_analysis.out");
}

void expectExitedWithZero(e2e::ChildProcess& child) {
  const std::optional<int> status = child.waitForExit();
  ASSERT_TRUE(status.has_value())
      << "the program did not exit after the final character";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "the program " << e2e::describeStatus(*status);
}

TEST(Dialogue, PromptsComeBeforeEachWaitAndTheFinalCharacterEndsTheRun) {
  e2e::ChildProcess child(kProgram, {});

  // Nothing has been written to the program yet: the sample analysis and
  // the input prompt must already be there, and nothing after them.
  const std::string prompt = sampleAnalysis();
  const std::string beforeInput = child.readExpected(prompt);
  ASSERT_EQ(beforeInput, prompt) << e2e::firstDifference(beforeInput, prompt);
  EXPECT_EQ(child.readFor(kQuietWait), "");

  // While the program is being typed, no line is answered.
  for (const char* line : {"x=3;\n", "\n", "y = \"a b\"; // two\n", " .\n"}) {
    ASSERT_TRUE(child.writeInput(line)) << "the program stopped reading";
    EXPECT_EQ(child.readFor(kQuietWait), "") << "after the line " << line;
  }
  ASSERT_TRUE(child.running());

  // The line "." ends the program; listing, report and the final prompt
  // follow, and the prompt must be readable before the last character is
  // sent.
  ASSERT_TRUE(child.writeInput(".\n"));
  const std::string head = std::string("\n") + kStar29 +
                           " Lexical Info of Line ";
  const std::string afterInput =
      std::string("Line[0].\tx=3;\n") +
      "Line[1].\ty = \"a b\"; // two\n"
      "Line[2].\t .\n"
      "\n"
      "Lexical analysis of the program line by line.\n"
      "\n"
      "\n[.]\n" +
      head + "0" + kStar29 + " \n" +
      "Token[0]:x\t\tID_NAME\n"
      "Token[1]:=\t\tASSIGNEMT_OP\n"
      "Token[2]:3\t\tNUMERICAL_LITERAL\n"
      "Token[3]:;\t\tSEMICOLON\n" +
      head + "1" + kStar29 + " \n" +
      "Token[0]:y\t\tID_NAME\n"
      "Token[1]:=\t\tASSIGNEMT_OP\n"
      "Token[2]:\"a b\"\t\tSTRING_LITERAL\n"
      "Token[3]:;\t\tSEMICOLON\n"
      "Token[4]://\t\tCOMMENT\n"
      "Token[5]:two\t\tID_NAME\n" +
      head + "2" + kStar29 + " \n" +
      "Token[0]:.\t\tUNKNOWN\n"
      "Press Q to quit ";
  const std::string report = child.readExpected(afterInput);
  ASSERT_EQ(report, afterInput) << e2e::firstDifference(report, afterInput);

  // Empty lines and blanks do not end the wait.
  ASSERT_TRUE(child.writeInput("\n \t\n   "));
  EXPECT_EQ(child.readFor(kQuietWait), "");
  ASSERT_TRUE(child.running()) << "white space ended the run";

  // The first other character does, with standard input still open, and
  // nothing is written after the prompt.
  ASSERT_TRUE(child.writeInput("q"));
  expectExitedWithZero(child);
  EXPECT_EQ(child.readToEnd(), std::optional<std::string>(""));
  EXPECT_EQ(child.errorOutput(), "");
}

// Any character other than white space ends the wait at the final prompt,
// and whatever is sent after it stays unread.
struct FinalCharacterCase {
  const char* name;
  const char* keys;
};

class FinalCharacter : public testing::TestWithParam<FinalCharacterCase> {};

TEST_P(FinalCharacter, EndsTheRunWithStatusZero) {
  e2e::ChildProcess child(kProgram, {});
  const std::string prompt = sampleAnalysis();
  const std::string beforeInput = child.readExpected(prompt);
  ASSERT_EQ(beforeInput, prompt) << e2e::firstDifference(beforeInput, prompt);

  ASSERT_TRUE(child.writeInput(".\n"));
  const std::string emptyReport =
      "\nLexical analysis of the program line by line.\n\nPress Q to quit ";
  const std::string report = child.readExpected(emptyReport);
  ASSERT_EQ(report, emptyReport) << e2e::firstDifference(report, emptyReport);
  ASSERT_TRUE(child.running()) << "the run ended before the final character";

  ASSERT_TRUE(child.writeInput(GetParam().keys));
  expectExitedWithZero(child);
  EXPECT_EQ(child.readToEnd(), std::optional<std::string>(""));
  EXPECT_EQ(child.errorOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FinalCharacter,
    testing::Values(FinalCharacterCase{"capital_q", "Q"},
                    FinalCharacterCase{"small_q", "q"},
                    FinalCharacterCase{"other_letter", "x"},
                    FinalCharacterCase{"full_stop", "."},
                    FinalCharacterCase{"after_blank_lines", "\n\n  \tQ"},
                    FinalCharacterCase{"followed_by_more_input",
                                       "q and more\nx=3;\n.\n"}),
    [](const testing::TestParamInfo<FinalCharacterCase>& row) {
      return std::string(row.param.name);
    });

}  // namespace
