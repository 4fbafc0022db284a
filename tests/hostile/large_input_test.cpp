// SPDX-License-Identifier: MIT
// large_input_test.cpp - the program on a very long line and on very many
// lines: it must finish with every line listed and every token reported.
// Correctness only; how long it takes is the benchmarks' business.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/expected_output.h"

namespace hostile {
namespace {

using expectedOutput::heading;
using expectedOutput::kPrompt;
using expectedOutput::reportedLine;
using expectedOutput::reportedToken;
using expectedOutput::tokenLine;
using testSupport::beforeInput;
using testSupport::runProgram;
using testSupport::runResult;

// Walks the output line by line after the part written before the input.
class outputCursor {
 public:
  // The cursor keeps only a view, so the string passed in must outlive it.
  explicit outputCursor(const std::string& output) : text_(output) {}

  bool atEnd() const { return position_ >= text_.size(); }

  // Returns the text up to the next line feed, without it, and moves past it. A last piece with no
  // line feed is returned whole. Once everything is consumed the result is an empty view, just as
  // for a blank line.
  std::string_view nextLine() {
    const std::size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) {
      const std::string_view rest = text_.substr(position_);
      position_ = text_.size();
      return rest;
    }
    const std::string_view line = text_.substr(position_, end - position_);
    position_ = end + 1;
    return line;
  }

  std::string_view rest() const { return text_.substr(position_); }
  // The count is not checked here. A position beyond the end of the text would make the next
  // substr throw std::out_of_range, so the caller compares sizes first.
  void skip(std::size_t count) { position_ += count; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Drops the last character whatever it is, so the argument has to end in its line feed, as
// nextLine() returns lines without theirs.
std::string withoutNewline(const std::string& line) {
  return line.substr(0, line.size() - 1);
}

// Checks the part after the input: the listing of `lines`, the heading,
// then the report, in which line i has the tokens tokensOf(i) repeated
// repeatsOf(i) times. Stops at the first difference.
template <typename Lines, typename Tokens>
void expectListingAndReport(const std::string& output, std::size_t lineCount,
                            Lines lineText, Tokens tokensOf,
                            std::size_t repeats) {
  // The size check protects both the comparison and the skip below. A failed ASSERT leaves this
  // helper only; the calling test carries on after it.
  ASSERT_GE(output.size(), beforeInput().size());
  ASSERT_EQ(output.compare(0, beforeInput().size(), beforeInput()), 0);
  outputCursor cursor(output);
  cursor.skip(beforeInput().size());
  for (std::size_t i = 0; i < lineCount; ++i) {
    ASSERT_EQ(cursor.nextLine(),
              "Line[" + std::to_string(i) + "].\t" + lineText(i))
        << "listing line " << i;
  }
  ASSERT_EQ(cursor.nextLine(), "");
  ASSERT_EQ(cursor.nextLine(), "Lexical analysis of the program line by line.");
  ASSERT_EQ(cursor.nextLine(), "");
  std::size_t tokenLines = 0;
  for (std::size_t i = 0; i < lineCount; ++i) {
    ASSERT_EQ(cursor.nextLine(), "") << "before the block of line " << i;
    ASSERT_EQ(cursor.nextLine(), withoutNewline(heading(i)));
    const reportedLine tokens = tokensOf(i);
    // The token index runs on across the repeats and restarts for each line: with six tokens per
    // repeat, the second repeat begins at j = 6.
    std::size_t j = 0;
    for (std::size_t r = 0; r < repeats; ++r) {
      for (const reportedToken& token : tokens) {
        ASSERT_EQ(cursor.nextLine(), withoutNewline(tokenLine(j, token)))
            << "line " << i << ", token " << j;
        ++j;
        ++tokenLines;
      }
    }
  }
  EXPECT_EQ(tokenLines, lineCount * repeats * tokensOf(0).size());
  // Comparing all that is left, not just one more line, also catches extra output after the last
  // token.
  EXPECT_EQ(cursor.rest(), kPrompt);
}

const reportedLine kStatement = {
    {"x1", ID_NAME},     {"=", ASSIGNEMT_OP},        {"y2", ID_NAME},
    {"+", NUMERICAL_OP}, {"3.5", NUMERICAL_LITERAL}, {";", SEMICOLON}};

TEST(largeInput, FiveMegabyteLineIsReportedTokenByToken) {
  const std::string piece = "x1 = y2 + 3.5; ";
  // The division rounds down, so one more piece takes the line past five million bytes: 5,000,000
  // / 15 + 1 = 333,334 pieces, or 5,000,010 bytes and 2,000,004 tokens.
  const std::size_t repeats = 5'000'000 / piece.size() + 1;
  std::string line;
  line.reserve(repeats * piece.size());
  for (std::size_t r = 0; r < repeats; ++r) line += piece;
  const runResult result = runProgram(line + "\n.\nq");
  ASSERT_TRUE(testSupport::exitedWith(result, 0));
  EXPECT_EQ(result.errors, "");
  expectListingAndReport(
      result.output, 1, [&line](std::size_t) { return line; },
      [](std::size_t) { return kStatement; }, repeats);
}

TEST(largeInput, TwoHundredThousandLinesAreAllListedAndReported) {
  const std::size_t lineCount = 200'000;
  // The number at the end makes each line's text different, so a line lost, doubled or out of
  // order shows up in the listing.
  const auto lineText = [](std::size_t i) {
    return "x1 = y2 + 3.5; // " + std::to_string(i);
  };
  std::string input;
  for (std::size_t i = 0; i < lineCount; ++i) input += lineText(i) + "\n";
  input += ".\nq";
  const runResult result = runProgram(input);
  ASSERT_TRUE(testSupport::exitedWith(result, 0));
  EXPECT_EQ(result.errors, "");
  expectListingAndReport(
      result.output, lineCount, lineText,
      [](std::size_t i) {
        reportedLine tokens = kStatement;
        tokens.push_back({"//", COMMENT});
        tokens.push_back({std::to_string(i), NUMERICAL_LITERAL});
        return tokens;
      },
      1);
}

}  // namespace
}  // namespace hostile
