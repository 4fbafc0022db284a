// SPDX-License-Identifier: MIT
// program_input_test.cpp - the lexer program, run as a child process, on
// input a console program really meets: NUL bytes, bytes above 0x7F,
// control characters, stray carriage returns, endless literals, input that
// stops mid-line, and standard output that cannot be written.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/expected_output.h"

namespace hostile {
namespace {

using namespace std::string_literals;
using expectedOutput::afterInput;
using expectedOutput::notice;
using expectedOutput::reportedLine;
using testSupport::beforeInput;
using testSupport::runProgram;
using testSupport::runResult;
using testSupport::standardOutput;

// A run ended by itself with status 0 and wrote nothing on standard error.
void expectCleanEnd(const runResult& result) {
  EXPECT_TRUE(testSupport::exitedWith(result, 0));
  EXPECT_EQ(result.errors, "");
}

struct exactCase {
  const char* name;
  std::string input;
  std::string expectedAfterInput;
};

std::ostream& operator<<(std::ostream& out, const exactCase& c) {
  return out << c.name;
}

class exactOutput : public testing::TestWithParam<exactCase> {};

TEST_P(exactOutput, WholeOutputIsAsDerived) {
  const runResult result = runProgram(GetParam().input);
  expectCleanEnd(result);
  EXPECT_EQ(result.output, beforeInput() + GetParam().expectedAfterInput);
}

std::string allHighBytes() {
  std::string bytes;
  for (int c = 0x80; c <= 0xFF; ++c) bytes += static_cast<char>(c);
  return bytes;
}

std::string manyQuotes(std::size_t count) { return std::string(count, '"'); }

// Each quote outside a literal opens one and the next closes it, so a line
// of quotes is a row of empty literals; an odd last quote is closed at the
// end of the line.
std::vector<reportedLine> emptyLiterals(std::size_t count) {
  return {reportedLine((count + 1) / 2, {"\"\"", STRING_LITERAL})};
}

const reportedLine kX3 = {{"x", ID_NAME},
                          {"=", ASSIGNEMT_OP},
                          {"3", NUMERICAL_LITERAL},
                          {";", SEMICOLON}};

INSTANTIATE_TEST_SUITE_P(
    hostileInput, exactOutput,
    testing::Values(
        exactCase{"nul_inside_line_ends_what_is_tokenized", "ab\0cd\n.\nq"s,
                  afterInput({"ab\0cd"s}, "", {{{"ab", ID_NAME}}})},
        exactCase{"nul_alone_is_a_line_without_tokens", "\0\n.\nq"s,
                  afterInput({"\0"s}, "", {{}})},
        exactCase{"nul_before_the_end_line", "x=3;\0\n.\nq"s,
                  afterInput({"x=3;\0"s}, "", {kX3})},
        exactCase{"bytes_0x80_to_0xFF_are_one_unknown_token",
                  allHighBytes() + "\n.\nq",
                  afterInput({allHighBytes()}, notice(allHighBytes()),
                             {{{allHighBytes(), UNKNOWN}}})},
        exactCase{"high_byte_after_and_before_a_letter",
                  "a\xE9\n\xE9"
                  "a\n.\nq",
                  afterInput({"a\xE9",
                              "\xE9"
                              "a"},
                             notice("\xE9") + notice("\xE9"
                                                     "a"),
                             {{{"a", ID_NAME}, {"\xE9", UNKNOWN}},
                              {{"\xE9"
                                "a",
                                UNKNOWN}}})},
        exactCase{"high_bytes_inside_a_string_literal", "s=\"\x80\xFF\"\n.\nq",
                  afterInput({"s=\"\x80\xFF\""}, "",
                             {{{"s", ID_NAME},
                               {"=", ASSIGNEMT_OP},
                               {"\"\x80\xFF\"", STRING_LITERAL}}})},
        exactCase{"carriage_return_alone_as_whole_input", "\r",
                  afterInput({"\r"}, "", {{}})},
        exactCase{"carriage_return_alone_on_a_line_is_an_empty_line",
                  "\r\n.\nq", afterInput({}, "", {})},
        exactCase{"carriage_return_at_end_of_input_stays_in_the_line", "x=3;\r",
                  afterInput({"x=3;\r"}, "", {kX3})},
        exactCase{"carriage_return_before_line_feed_is_dropped",
                  "x=3;\r\n.\r\nq", afterInput({"x=3;"}, "", {kX3})},
        exactCase{"only_the_last_carriage_return_belongs_to_the_line_end",
                  "x=3;\r\r\n.\nq", afterInput({"x=3;\r"}, "", {kX3})},
        exactCase{"carriage_return_inside_a_line_is_white_space",
                  "x\r=3;\n.\nq", afterInput({"x\r=3;"}, "", {kX3})},
        exactCase{"ten_thousand_double_quotes", manyQuotes(10000) + "\n.\nq",
                  afterInput({manyQuotes(10000)}, "", emptyLiterals(10000))},
        exactCase{"ten_thousand_and_one_double_quotes",
                  manyQuotes(10001) + "\n.\nq",
                  afterInput({manyQuotes(10001)}, "", emptyLiterals(10001))},
        exactCase{"literal_that_never_closes", "s = \"never\tclosed  \n.\nq",
                  afterInput({"s = \"never\tclosed  "}, "",
                             {{{"s", ID_NAME},
                               {"=", ASSIGNEMT_OP},
                               {"\"never closed  \"", STRING_LITERAL}}})},
        exactCase{
            "literal_open_at_end_of_input", "display \"abc",
            afterInput({"display \"abc"}, "",
                       {{{"display", KEYWORD}, {"\"abc\"", STRING_LITERAL}}})},
        exactCase{"lone_quote_is_closed", "\"\n.\nq",
                  afterInput({"\""}, "", {{{"\"\"", STRING_LITERAL}}})},
        exactCase{"end_of_input_in_the_middle_of_the_only_line", "x=3",
                  afterInput({"x=3"}, "",
                             {{{"x", ID_NAME},
                               {"=", ASSIGNEMT_OP},
                               {"3", NUMERICAL_LITERAL}}})},
        exactCase{"end_of_input_in_the_middle_of_a_later_line", "x=3;\n\nb=",
                  afterInput({"x=3;", "b="}, "",
                             {kX3, {{"b", ID_NAME}, {"=", ASSIGNEMT_OP}}})},
        exactCase{"end_of_input_at_the_final_prompt", "x=3;\n.\n \n\t",
                  afterInput({"x=3;"}, "", {kX3})}),
    [](const testing::TestParamInfo<exactCase>& row) {
      return row.param.name;
    });

// One control character between two letters. White space separates them;
// a line feed makes two lines; every other control character joins the
// token after it, which then is unrecognised.
class controlCharacter : public testing::TestWithParam<int> {};

TEST_P(controlCharacter, SplitsJoinsOrEndsTheLineAsItsClassSays) {
  const char c = static_cast<char>(GetParam());
  const std::string line = "x"s + c + "y";
  std::string expected;
  if (c == '\n') {
    expected = afterInput({"x", "y"}, "", {{{"x", ID_NAME}}, {{"y", ID_NAME}}});
  } else if (c == '\t' || c == '\v' || c == '\f' || c == '\r') {
    expected = afterInput({line}, "", {{{"x", ID_NAME}, {"y", ID_NAME}}});
  } else {
    const std::string joined = c + "y"s;
    expected = afterInput({line}, notice(joined),
                          {{{"x", ID_NAME}, {joined, UNKNOWN}}});
  }
  const runResult result = runProgram(line + "\n.\nq");
  expectCleanEnd(result);
  EXPECT_EQ(result.output, beforeInput() + expected);
}

std::vector<int> controlCodes() {
  std::vector<int> codes;
  for (int c = 0x01; c <= 0x1F; ++c) codes.push_back(c);
  codes.push_back(0x7F);
  return codes;
}

INSTANTIATE_TEST_SUITE_P(hostileInput, controlCharacter,
                         testing::ValuesIn(controlCodes()),
                         [](const testing::TestParamInfo<int>& row) {
                           const char* hex = "0123456789ABCDEF";
                           return std::string("code_0x") + hex[row.param / 16] +
                                  hex[row.param % 16];
                         });

// Standard output that cannot be written (closed, a full device, a pipe
// whose reader has gone, as with `lexer | head -1`): the program must not
// be killed, must read its input to the end as it always does, and must
// then report the failure, on standard error and by its exit status. The
// input is large enough that the output overflows any stream buffer many
// times.
struct unwritableCase {
  const char* name;
  standardOutput target;
};

std::ostream& operator<<(std::ostream& out, const unwritableCase& c) {
  return out << c.name;
}

class unwritableOutput : public testing::TestWithParam<unwritableCase> {};

TEST_P(unwritableOutput, RunReadsAllItsInputThenFailsWithOneLine) {
  std::string input;
  for (int k = 0; k < 2000; ++k)
    input += "while (x1 != \"a b\") { _y = y2 + 3.5; }\n";
  input += ".\nq";
  const runResult result = runProgram(input, GetParam().target);
  EXPECT_TRUE(testSupport::exitedWith(result, 1));
  EXPECT_EQ(result.errors, "lexer: cannot write standard output\n");
  EXPECT_EQ(result.inputRead, input.size());
}

// Node reopens a closed standard output on /dev/null before the program
// starts, so there a closed one is no failure (see underNode below).
const unwritableCase kUnwritableCases[] = {
#ifndef __EMSCRIPTEN__
    {"closed", standardOutput::closed},
#endif
    {"dev_full", standardOutput::deviceFull},
    {"broken_pipe", standardOutput::brokenPipe},
};

INSTANTIATE_TEST_SUITE_P(
    hostileOutput, unwritableOutput, testing::ValuesIn(kUnwritableCases),
    [](const testing::TestParamInfo<unwritableCase>& row) {
      return row.param.name;
    });

#ifdef __EMSCRIPTEN__
// Node reopens a closed standard output on /dev/null before the program
// starts: under node, every write succeeds and the run ends with status 0,
// having read all its input, and says nothing.
TEST(underNode, ClosedStandardOutputTakesEverythingInSilence) {
  std::string input;
  for (int k = 0; k < 2000; ++k)
    input += "while (x1 != \"a b\") { _y = y2 + 3.5; }\n";
  input += ".\nq";
  const runResult result = runProgram(input, standardOutput::closed);
  EXPECT_TRUE(testSupport::exitedWith(result, 0));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.inputRead, input.size());
}
#endif

// A run whose writes all succeed reads its whole input too, and says
// nothing on standard error.
TEST(hostileOutput, WritableOutputReadsAllInputAndSucceeds) {
  const std::string input = "x=3;\n.\nq";
  const runResult result = runProgram(input);
  expectCleanEnd(result);
  EXPECT_EQ(result.inputRead, input.size());
}

// Both standard streams on pipes, as in `producer | lexer | consumer`.
// The input trickles in a few bytes at a time, so the program's reads
// return a few bytes each. The output pipe is shrunk to one page, where the
// system lets it be (Linux), and read 512 bytes at a time, so the long
// lines of this input do not fit in it and the program's writes have to
// wait on the reader. The output must be byte for byte what a file gets,
// and what the input gives.
struct pipedCase {
  const char* name;
  std::size_t chunk;
};

std::ostream& operator<<(std::ostream& out, const pipedCase& c) {
  return out << c.name;
}

class pipedStreams : public testing::TestWithParam<pipedCase> {};

// The input of the piped runs and the whole output it must give: lines
// ended by a carriage return and a line feed and followed by an empty line,
// with two unrecognised tokens each, and one line of 100,000 letters.
struct pipedRun {
  std::string input;
  std::string output;
};

const pipedRun& pipedInputAndOutput() {
  static const pipedRun run = [] {
    pipedRun built;
    std::vector<std::string> lines;
    std::string notices;
    std::vector<reportedLine> reported;
    for (int k = 0; k < 3000; ++k) {
      std::string name = "x";
      name += std::to_string(k);
      std::string line = "if (";
      line += name;
      line += " <= \"a\tb\") { _q = 1.5.2; }";
      lines.push_back(line);
      built.input += lines.back() + "\r\n\n";
      notices += notice("_q") + notice("1.5.2");
      reported.push_back({{"if", KEYWORD},
                          {"(", LEFT_PARENTHESIS},
                          {name, ID_NAME},
                          {"<=", RELATIONAL_OP},
                          {"\"a b\"", STRING_LITERAL},
                          {")", RIGHT_PARENTHESIS},
                          {"{", LEFT_CURLYBRACE},
                          {"_q", UNKNOWN},
                          {"=", ASSIGNEMT_OP},
                          {"1.5.2", UNKNOWN},
                          {";", SEMICOLON},
                          {"}", RIGHT_CURLYBRACE}});
    }
    lines.emplace_back(100'000, 'w');
    built.input += lines.back() + "\n.\n   q";
    reported.push_back({{lines.back(), ID_NAME}});
    built.output = beforeInput() + afterInput(lines, notices, reported);
    return built;
  }();
  return run;
}

TEST_P(pipedStreams, SlowReaderGetsTheOutputWrittenToAFile) {
  const pipedRun& run = pipedInputAndOutput();
  const runResult toFile = runProgram(run.input);
  expectCleanEnd(toFile);
  EXPECT_TRUE(toFile.output == run.output)
      << "output to a file: "
      << testSupport::firstDifference(toFile.output, run.output);
  testSupport::FeedReport seen;
  const runResult throughPipes = testSupport::runProgramThroughPipes(
      run.input, {.chunk = GetParam().chunk, .readSize = 512}, 4096, &seen);
  expectCleanEnd(throughPipes);
  EXPECT_TRUE(throughPipes.output == run.output)
      << "output through pipes: "
      << testSupport::firstDifference(throughPipes.output, run.output);
  if (testSupport::ChildProcess::canSeeBlockedRead()) {
    EXPECT_GT(seen.writesSeenWaiting, 0u)
        << "the program was never seen waiting for the reader in a write";
  }
}

INSTANTIATE_TEST_SUITE_P(hostileStreams, pipedStreams,
                         testing::Values(pipedCase{"one_byte_at_a_time", 1},
                                         pipedCase{"seven_bytes", 7},
                                         pipedCase{"sixty_four_kilobytes",
                                                   65536}),
                         [](const testing::TestParamInfo<pipedCase>& row) {
                           return row.param.name;
                         });

}  // namespace
}  // namespace hostile
