// SPDX-License-Identifier: MIT
// failing_run_test.cpp - the program as a child process when what it runs
// on fails under it: standard input that cannot be read (a directory, a
// closed descriptor, a terminal that goes away), an address space too small
// for the input, and an output file that may grow no more. Each run must
// end by itself, say what failed in one line on standard error, exit with
// status 1, and lose nothing in silence. The input side of these failures
// at every byte is tested in-process in unit/dialogue_test.cpp.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/expected_output.h"

namespace hostile {
namespace {

using expectedOutput::afterInput;
using expectedOutput::reportedLine;
using testSupport::beforeInput;
using testSupport::ChildProcess;
using testSupport::runResult;
using testSupport::SpawnOptions;
using testSupport::standardInput;
using testSupport::standardOutput;

const char kCannotRead[] = "lexer: cannot read standard input\n";
const char kCannotWrite[] = "lexer: cannot write standard output\n";
const char kOutOfMemory[] = "lexer: out of memory\n";

const reportedLine kX3 = {{"x", ID_NAME},
                          {"=", ASSIGNEMT_OP},
                          {"3", NUMERICAL_LITERAL},
                          {";", SEMICOLON}};

// Standard input on which the very first read fails: the run goes on as on
// an empty input, then reports the failure.
struct unreadableCase {
  const char* name;
  standardInput input;
};

std::ostream& operator<<(std::ostream& out, const unreadableCase& c) {
  return out << c.name;
}

class unreadableInput : public testing::TestWithParam<unreadableCase> {};

TEST_P(unreadableInput, EmptyProgramIsAnalysedThenTheFailureIsReported) {
  SpawnOptions options;
  options.input = GetParam().input;
  options.output = standardOutput::file;
  const runResult result = testSupport::runProgram(options);
  EXPECT_TRUE(testSupport::exitedWith(result, 1));
  EXPECT_EQ(result.errors, kCannotRead);
  EXPECT_EQ(result.output, beforeInput() + afterInput({}, "", {}));
}

// Node reopens a closed standard input on /dev/null before the program
// starts, so there it is only a directory that cannot be read.
const unreadableCase kUnreadableCases[] = {
    {"directory", standardInput::directory},
#ifndef __EMSCRIPTEN__
    {"closed", standardInput::closed},
#endif
};

INSTANTIATE_TEST_SUITE_P(
    hostileInput, unreadableInput, testing::ValuesIn(kUnreadableCases),
    [](const testing::TestParamInfo<unreadableCase>& row) {
      return row.param.name;
    });

#ifdef __EMSCRIPTEN__
// Under node, a closed standard input is an empty one: the run is whole,
// with status 0 and nothing on standard error.
TEST(underNode, ClosedStandardInputIsAnEmptyOne) {
  const runResult result = testSupport::runProgramWithoutInput();
  EXPECT_TRUE(testSupport::exitedWith(result, 0));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, beforeInput() + afterInput({}, "", {}));
}
#endif

// A terminal that goes away while the program waits for it: its reads fail
// (EIO). What was typed before is analysed, the final prompt is written,
// and the failure is reported; at the final prompt too.
struct hangUpCase {
  const char* name;
  const char* typed;
  std::vector<std::string> lines;
  std::vector<reportedLine> reported;
};

std::ostream& operator<<(std::ostream& out, const hangUpCase& c) {
  return out << c.name;
}

class terminalGoesAway : public testing::TestWithParam<hangUpCase> {};

TEST_P(terminalGoesAway, LinesTypedSoFarAreAnalysedAndTheFailureReported) {
  if (!ChildProcess::canMakeTerminal()) {
    GTEST_SKIP() << "this system makes no pseudo-terminal (no /dev/pts?)";
  }
  if (!ChildProcess::canSeeBlockedRead()) {
    GTEST_SKIP() << "this system does not show where a process waits, so "
                    "the test cannot tell when all it typed was taken";
  }
  const std::string expected =
      beforeInput() + afterInput(GetParam().lines, "", GetParam().reported);
  // A read the kernel has not begun when the terminal goes away gets the
  // end of input instead of the error: the run is then whole and
  // successful. That race is the kernel's, so such a run is checked and the
  // case tried again, until a read fails as the case means it to.
  for (int attempt = 1;; ++attempt) {
    SpawnOptions options;
    options.input = standardInput::terminal;
    options.output = standardOutput::file;
    ChildProcess child(options);
    // At the prompt first, so that the wait after typing knows the child
    // has read all that was typed.
    ASSERT_TRUE(child.waitUntilBlockedReadingInput());
    ASSERT_TRUE(child.writeInput(GetParam().typed));
    ASSERT_TRUE(child.waitUntilBlockedReadingInput());
    child.closeInput();  // the terminal goes away
    const std::optional<int> status = child.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    const std::string errors = child.errorOutput();
    const std::string output = child.outputFile();
    if (attempt < 20 && errors.empty() &&
        testSupport::describeStatus(*status) == "exited with status 0") {
      ASSERT_EQ(output, expected) << "a run that read the end of input";
      continue;
    }
    EXPECT_EQ(testSupport::describeStatus(*status), "exited with status 1")
        << "attempt " << attempt;
    EXPECT_EQ(errors, kCannotRead);
    EXPECT_EQ(output, expected);
    return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    hostileInput, terminalGoesAway,
    testing::Values(
        hangUpCase{"before_anything_is_typed", "", {}, {}},
        hangUpCase{"in_the_input_loop",
                   "x=3;\n\nx=",
                   {"x=3;", "x="},
                   {kX3, {{"x", ID_NAME}, {"=", ASSIGNEMT_OP}}}},
        hangUpCase{"at_the_final_prompt", "x=3;\n.\n  \n", {"x=3;"}, {kX3}}),
    [](const testing::TestParamInfo<hangUpCase>& row) {
      return row.param.name;
    });

// An address space too small for the input: a line longer than all of it,
// a line whose tokens do not fit, a program of too many lines. Memory runs
// out in the reading, in the library or anywhere else; the run says so and
// ends. AddressSanitizer reserves far more address space than any such
// limit at its start, so a sanitized program cannot run under one.
#if defined(__SANITIZE_ADDRESS__)
#define LEXER_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEXER_TEST_ADDRESS_SANITIZER 1
#endif
#endif

constexpr rlim_t kAddressSpace = 64 << 20;

struct memoryCase {
  const char* name;
  std::string head;     // written first
  std::size_t repeats;  // then `piece` this many times
  std::string piece;
  std::string tail;  // then this, and the input ends
  const char* errors;
  int status;
};

std::ostream& operator<<(std::ostream& out, const memoryCase& c) {
  return out << c.name;
}

class smallAddressSpace : public testing::TestWithParam<memoryCase> {};

TEST_P(smallAddressSpace, RunEndsWithOneLineAndStatusOne) {
#ifdef LEXER_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const memoryCase& c = GetParam();
  SpawnOptions options;
  options.input = standardInput::pipe;
  options.output = standardOutput::file;
  options.limits = {{RLIMIT_AS, kAddressSpace}};
  ChildProcess child(options);
  // The input goes through a pipe, a megabyte at a time, until all is sent
  // or the program has ended and closed it.
  bool open = child.writeInput(c.head);
  std::string block;
  for (std::size_t r = 0; open && r < c.repeats; ++r) {
    block += c.piece;
    if (block.size() >= (1u << 20) || r + 1 == c.repeats) {
      open = child.writeInput(block);
      block.clear();
    }
  }
  if (open) child.writeInput(c.tail);
  child.closeInput();
  const std::optional<int> status = child.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(testSupport::describeStatus(*status),
            "exited with status " + std::to_string(c.status));
  EXPECT_EQ(child.errorOutput(), c.errors);
  const std::string output = child.outputFile();
  EXPECT_EQ(output.compare(0, beforeInput().size(), beforeInput()), 0)
      << "the output does not begin with the analysis of the sample program";
}

INSTANTIATE_TEST_SUITE_P(
    hostileMemory, smallAddressSpace,
    testing::Values(
        // Within the limit, the run is as any other.
        memoryCase{"small_program_fits", "x=3;\n", 1000, "y = x + 1;\n", ".\nq",
                   "", 0},
        // Lost in the reading: the line grows past the address space.
        memoryCase{"line_longer_than_the_address_space", "x=3;\n",
                   (kAddressSpace >> 20) + 1, std::string(1 << 20, 'w'),
                   "\ny=4;\n.\nq", kOutOfMemory, 1},
        // Read whole, but its four million tokens do not fit.
        memoryCase{"line_of_too_many_tokens", "", 2'000'000, "x;", "\n.\nq",
                   kOutOfMemory, 1},
        // A million short lines: the lines and their tables do not fit.
        memoryCase{"too_many_lines", "", 1'000'000, "x=3;\n", ".\nq",
                   kOutOfMemory, 1}),
    [](const testing::TestParamInfo<memoryCase>& row) {
      return row.param.name;
    });

// One long line that is one token costs the line and its token, and no
// more: under an address space that holds those two and a third of their
// size again, the run is whole. Each copy more of the line (the line read
// and then copied into the program, a listing line that doubles to take
// its line feed, the program lines kept while the report line of the
// token is built) would not fit. The line's length is one getline's
// buffer grows to exactly, so that no spare room counts against it.
TEST(hostileMemory, LongLineCostsTheLineAndItsToken) {
#ifdef LEXER_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const std::string line(15u << 20, 'w');
  SpawnOptions options;
  options.input = standardInput::file;
  options.inputBytes = line + "\n.\nq";
  options.output = standardOutput::file;
  options.limits = {{RLIMIT_AS, 48 << 20}};
  const runResult result = testSupport::runProgram(options);
  EXPECT_TRUE(testSupport::exitedWith(result, 0));
  EXPECT_EQ(result.errors, "");
  const std::string expected =
      beforeInput() + afterInput({line}, "", {{{line, ID_NAME}}});
  EXPECT_TRUE(result.output == expected)
      << testSupport::firstDifference(result.output, expected);
}

// Every address space in which the program can be loaded, up to the one in
// which the run is whole: memory that runs out anywhere, the set-up of the
// standard streams before the first write included, ends the run with the
// one line and status 1, never with an exception that escapes nor with an
// abort. The band is found for this build: the lowest limit of a whole run,
// and the highest at which the program cannot even be loaded; every page
// between them is swept. At the bottom of the band the runtime cannot make
// the exception itself; that too is the one line.
enum class limitedOutcome { whole, outOfMemory, notLoaded, other };

struct limitedRun {
  rlim_t limit;
  limitedOutcome outcome;
  runResult result;
};

limitedRun runUnderAddressSpace(rlim_t limit) {
  SpawnOptions options;
  options.input = standardInput::file;
  options.inputBytes = "x=3;\n.\nq";
  options.output = standardOutput::file;
  options.limits = {{RLIMIT_AS, limit}};
  limitedRun run{limit, limitedOutcome::other, testSupport::runProgram(options)};
  const runResult& r = run.result;
  if (r.exited && r.exitStatus == 0 && r.errors.empty()) {
    run.outcome = limitedOutcome::whole;
  } else if (r.exited && r.exitStatus == 1 && r.errors == kOutOfMemory) {
    run.outcome = limitedOutcome::outOfMemory;
  } else if (r.exited && r.exitStatus == 127) {
    run.outcome = limitedOutcome::notLoaded;  // by the loader or the helper
  }
  return run;
}

// The lowest limit, in pages between low and high, at which `holds` is
// true, given that it is false at low and true at high and changes once.
template <typename Predicate>
rlim_t lowestWhere(rlim_t low, rlim_t high, Predicate holds) {
  constexpr rlim_t kPage = 4096;
  while (high - low > kPage) {
    const rlim_t middle = low + (high - low) / kPage / 2 * kPage;
    (holds(middle) ? high : low) = middle;
  }
  return high;
}

TEST(hostileMemory, EveryLimitWhereTheRuntimeCanThrowGivesTheOneLine) {
#ifdef LEXER_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  constexpr rlim_t kLow = 1 << 20;
  constexpr rlim_t kHigh = 256 << 20;
  ASSERT_EQ(runUnderAddressSpace(kLow).outcome, limitedOutcome::notLoaded);
  const limitedRun unlimited = runUnderAddressSpace(kHigh);
  ASSERT_EQ(unlimited.outcome, limitedOutcome::whole) << unlimited.result.errors;
  const rlim_t wholeFrom = lowestWhere(kLow, kHigh, [](rlim_t limit) {
    return runUnderAddressSpace(limit).outcome == limitedOutcome::whole;
  });
  const rlim_t loadedFrom = lowestWhere(kLow, wholeFrom, [](rlim_t limit) {
    return runUnderAddressSpace(limit).outcome != limitedOutcome::notLoaded;
  });
  std::vector<limitedRun> runs;
  for (rlim_t limit = loadedFrom; limit < wholeFrom; limit += 4096) {
    runs.push_back(runUnderAddressSpace(limit));
  }
  std::size_t outOfMemoryRuns = 0;
  for (const limitedRun& run : runs) {
    const std::string where = "under an address space of " +
                              std::to_string(run.limit) + " bytes";
    EXPECT_EQ(run.result.errors.find("bad_alloc"), std::string::npos)
        << where << ": " << run.result.errors;
    EXPECT_EQ(unlimited.result.output.compare(0, run.result.output.size(),
                                              run.result.output),
              0)
        << where << ": the output is not the beginning of a whole run's";
    EXPECT_TRUE(run.outcome == limitedOutcome::whole ||
                run.outcome == limitedOutcome::outOfMemory)
        << where << ": expected the one line and status 1, got status "
        << run.result.exitStatus << ", signal " << run.result.signal << ", \""
        << run.result.errors << "\"";
    if (run.outcome == limitedOutcome::outOfMemory) ++outOfMemoryRuns;
  }
  EXPECT_GE(outOfMemoryRuns, 2u)
      << "the band from " << loadedFrom << " to " << wholeFrom
      << " bytes held too few runs that ran out of memory";
}

// A line longer than a string can hold, which a 32-bit build meets long
// before it runs out of memory: std::string's max_size() is about a
// quarter of its address space there. getline stops at that size without
// an exception; the line must not be taken for the end of input.
TEST(hostileMemory, LineLongerThanAStringCanHoldIsOutOfMemory) {
  const std::size_t longest = std::string().max_size();
  if (longest > (std::size_t{1} << 31)) {
    GTEST_SKIP() << "a string here holds " << longest
                 << " bytes, more than a test can send";
  }
  SpawnOptions options;
  options.input = standardInput::pipe;
  options.output = standardOutput::file;
  ChildProcess child(options);
  const std::string block(1 << 20, 'w');
  bool open = child.writeInput("x=3;\n");
  for (std::size_t sent = 0; open && sent <= longest; sent += block.size()) {
    open = child.writeInput(block);
  }
  if (open) child.writeInput("\ny=4;\n.\nq");
  child.closeInput();
  const std::optional<int> status = child.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(testSupport::describeStatus(*status), "exited with status 1");
  EXPECT_EQ(child.errorOutput(), kOutOfMemory);
  EXPECT_EQ(child.outputFile(), beforeInput());
}

// An output file that may grow no more (a file-size limit, as with
// `ulimit -f`): a failed write like a full device. The program is not
// killed by SIGXFSZ, reads all its input, and reports the failure; the
// file holds what fitted, the first bytes of the output.
TEST(hostileOutput, FileSizeLimitIsAFailedWrite) {
  std::string input;
  for (int k = 0; k < 2000; ++k) {
    input += "while (x1 != \"a b\") { _y = y2 + 3.5; }\n";
  }
  input += ".\nq";
  const runResult whole = testSupport::runProgram(input);
  ASSERT_TRUE(testSupport::exitedWith(whole, 0));
  constexpr rlim_t kFileSize = 64 << 10;
  ASSERT_GT(whole.output.size(), kFileSize);

  SpawnOptions options;
  options.input = standardInput::file;
  options.inputBytes = input;
  options.output = standardOutput::file;
  options.limits = {{RLIMIT_FSIZE, kFileSize}};
  const runResult limited = testSupport::runProgram(options);
  EXPECT_TRUE(testSupport::exitedWith(limited, 1));
  EXPECT_EQ(limited.errors, kCannotWrite);
  EXPECT_EQ(limited.inputRead, input.size());
  EXPECT_TRUE(limited.output == whole.output.substr(0, kFileSize))
      << testSupport::firstDifference(limited.output,
                                      whole.output.substr(0, kFileSize));
}

}  // namespace
}  // namespace hostile
