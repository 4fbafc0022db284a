// transcript_test.cpp - runs the lexer program on each input fixture and
// compares its whole standard output, byte for byte, with the expected
// transcript.
//
// Every run starts with the same analysis of the built-in sample program,
// ending with the input prompt; that part is kept once, in
// sample_analysis.out. A fixture fixtures/<name>.in is the standard input of
// one run and fixtures/<name>.out is everything the run writes after the
// input prompt. Each fixture is one test, named after it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = LEXER_E2E_PROGRAM;
const fs::path kDataDir = LEXER_E2E_DATA_DIR;

// Every name that has an .in or an .out file, so that a fixture missing
// either half shows up as a failing test rather than as no test.
std::vector<std::string> fixtureNames() {
  std::set<std::string> names;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(kDataDir / "fixtures")) {
    const fs::path& path = entry.path();
    if (path.extension() == ".in" || path.extension() == ".out") {
      names.insert(path.stem().string());
    }
  }
  return {names.begin(), names.end()};
}

struct RunResult {
  std::string output;
  std::string errors;
  std::optional<int> status;
};

RunResult runProgram(const e2e::SpawnOptions& options) {
  e2e::ChildProcess child(kProgram, options);
  RunResult result;
  result.output = child.readToEnd().value_or("<no end of output before the deadline>");
  result.status = child.waitForExit();
  result.errors = child.errorOutput();
  return result;
}

void expectTranscript(const RunResult& run, const std::string& expected) {
  EXPECT_EQ(run.output, expected)
      << e2e::firstDifference(run.output, expected);
  ASSERT_TRUE(run.status.has_value()) << "the program did not exit";
  EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0)
      << "the program " << e2e::describeStatus(*run.status);
  EXPECT_EQ(run.errors, "") << "nothing may be written to standard error";
}

class TranscriptTest : public testing::TestWithParam<std::string> {};

TEST_P(TranscriptTest, OutputMatchesTranscript) {
  const fs::path input = kDataDir / "fixtures" / (GetParam() + ".in");
  const fs::path transcript = kDataDir / "fixtures" / (GetParam() + ".out");
  ASSERT_TRUE(fs::exists(input)) << "missing " << input;
  ASSERT_TRUE(fs::exists(transcript)) << "missing " << transcript;

  e2e::SpawnOptions options;
  options.stdinFile = input.string();
  expectTranscript(runProgram(options),
                   e2e::readFile(kDataDir / "sample_analysis.out") +
                       e2e::readFile(transcript));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TranscriptTest, testing::ValuesIn(fixtureNames()),
    [](const testing::TestParamInfo<std::string>& row) { return row.param; });

// The program reads neither its arguments nor its environment: with
// arguments that look like options and an environment of its own, the short
// run gives the same transcript.
TEST(ProgramSurroundings, ArgumentsAndEnvironmentAreIgnored) {
  e2e::SpawnOptions options;
  options.stdinFile = (kDataDir / "fixtures" / "short_run.in").string();
  options.arguments = {"--help", "-v", "fixtures/short_run.in", "."};
  options.environment = std::vector<std::string>{
      "LC_ALL=de_DE.UTF-8", "LANG=tr_TR.UTF-8", "POSIXLY_CORRECT=1",
      "TERM=dumb"};
  expectTranscript(runProgram(options),
                   e2e::readFile(kDataDir / "sample_analysis.out") +
                       e2e::readFile(kDataDir / "fixtures" / "short_run.out"));
}

}  // namespace
