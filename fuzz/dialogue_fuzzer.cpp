// SPDX-License-Identifier: MIT
// dialogue_fuzzer.cpp - the console dialogue on arbitrary standard input.
// The whole output is predicted from the input: the fixed texts, the
// listing of the lines kept, and the notices and report the reference lexer
// gives for them.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/dialogue.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/expected_output.h"
#include "tests/support/reference_lexer.h"

using expectedOutput::kPrompt;
using fuzzsupport::coutCapture;

namespace {

// The lines the dialogue keeps from the input: every line up to the first
// line ".", without a carriage return that stands just before its line
// feed, empty lines dropped. A last line without a line feed still counts.
std::vector<std::string> keptLines(std::string_view input) {
  std::vector<std::string> kept;
  std::size_t start = 0;
  while (start < input.size()) {
    const std::size_t end = input.find('\n', start);
    std::string line;
    if (end == std::string_view::npos) {
      line = std::string(input.substr(start));
      start = input.size();
    } else {
      line = std::string(input.substr(start, end - start));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start = end + 1;
    }
    if (line == ".") break;
    if (!line.empty()) kept.push_back(line);
  }
  return kept;
}

// Listing, analysis heading, notices and report of one analysis.
std::string analysis(const std::vector<std::string>& lines) {
  std::string notices;
  std::string report;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> tokenVect = reference::tokens(lines[i].c_str());
    std::vector<tokenCategory> categoryVect;
    for (const std::string& token : tokenVect) {
      categoryVect.push_back(reference::categoryOf(token));
      if (categoryVect.back() == UNKNOWN) notices += expectedOutput::notice(token);
    }
    report += expectedOutput::reportBlock(i, tokenVect, categoryVect);
  }
  return expectedOutput::listing(lines) + expectedOutput::kAnalysisHeading +
         notices + report;
}

const std::string& sampleRun() {
  static const std::string text =
      "\nA program with 3 lines of statements.\n" +
      analysis({"X1=if(x  <=y) X1=X1-2;", "if(a<=b) x==x",
                "while (X1== (X2-4) )X2 = X1 % a; //test"}) +
      expectedOutput::kInputPrompt;
  return text;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream stream(input);

  coutCapture capture;
  runDialogue(stream);  // must return, whatever the input
  const std::string output = capture.take();
  capture.restore();

  // The final prompt ends the output and begins a line of its own. No other
  // line of the output can begin with it: listing lines begin with "Line[",
  // token lines with "Token[", notices with "[", and no line of the input
  // can hold a line feed.
  FUZZ_CHECK(output.size() >= kPrompt.size() &&
             output.compare(output.size() - kPrompt.size(), kPrompt.size(),
                            kPrompt) == 0);
  FUZZ_CHECK(occurrences(output, std::string("\n") + kPrompt) == 1);

  // Every kept input line is listed in the second listing, in order.
  const std::vector<std::string> kept = keptLines(input);
  const std::string& sample = sampleRun();
  FUZZ_CHECK(output.compare(0, sample.size(), sample) == 0);
  const std::string secondListing = expectedOutput::listing(kept);
  FUZZ_CHECK(output.compare(sample.size(), secondListing.size(), secondListing) ==
             0);

  // And the rest is exactly the analysis of those lines.
  FUZZ_CHECK(output == sample + analysis(kept) + std::string(kPrompt));
  return 0;
}
