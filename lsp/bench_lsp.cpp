// SPDX-License-Identifier: MIT
// bench_lsp.cpp - the language server's speed on large documents.
//
// For each size (10,000, 100,000 and 1,000,000 lines of the benchmarks'
// generated program) the server, in-process: opening the document and
// answering its first whole semantic-tokens request (five times, closed
// between them: the medians, and the spread of the two together); then keystrokes in
// the middle of the document, each a didChange followed by the delta
// request an editor sends after it, timed together, server side: a letter
// typed and taken away again (the line count stays), Enter (a line more)
// and the Backspace that joins the lines again (a line less). For each
// kind: the median and the 99th percentile, and the bytes the server
// wrote per keystroke (median). Also the bytes the document holds beside
// its text, per line.
//
//   bench_lsp [--smoke] [--keystrokes N] [--sizes A,B,...] [--memory]
//
// --memory opens a document of "x = 1 @" lines whose message is just
// under the 64 MiB taken, and reports the peak resident memory from just
// before the open (the message's body included) to its end (Linux).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "bench/generate_program.h"
#include "lsp/document.h"
#include "lsp/server.h"

namespace {

using nlohmann::json;
using clock_type = std::chrono::steady_clock;

// Counts what the server writes and keeps none of it.
class countingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes += static_cast<std::size_t>(count);
    return count;
  }
};

double millisecondsSince(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

std::string firstLines(const std::string& program, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i) end = program.find('\n', end) + 1;
  return program.substr(0, end);
}

const std::string kUri = "file:///bench.lx";
constexpr int kRounds = 5;

std::string deltaRequest(int id, const std::string& previous) {
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", "textDocument/semanticTokens/full/delta"},
              {"params", {{"textDocument", {{"uri", kUri}}}, {"previousResultId", previous}}}}
      .dump();
}

std::string changeBody(int version, std::size_t l1, std::size_t c1, std::size_t l2, std::size_t c2,
                       const std::string& text) {
  const json range = {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
  return json{{"jsonrpc", "2.0"},
              {"method", "textDocument/didChange"},
              {"params",
               {{"textDocument", {{"uri", kUri}, {"version", version}}},
                {"contentChanges", {{{"range", range}, {"text", text}}}}}}}
      .dump();
}

struct kind {
  std::vector<double> times;
  std::vector<double> bytes;
};

struct figures {
  std::size_t lines = 0, tokens = 0, unknown = 0, overhead = 0, textBytes = 0;
  double open = 0, full = 0, scan = 0, both = 0, bothLow = 0, bothHigh = 0;
  std::size_t fullBytes = 0;
  kind letter, enter, join;
};

// The resultId in an answer written to the counting stream is not kept,
// so the ids are counted here as the server gives them: one per answer.
figures measure(std::size_t lineCount, int keystrokes) {
  figures f;
  const std::string text = firstLines(generateProgram(lineCount * 40, 42), lineCount);
  f.textBytes = text.size();
  const std::string open =
      json{{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params", {{"textDocument", {{"uri", kUri}, {"languageId", "lx"}, {"version", 1}, {"text", text}}}}}}
          .dump();
  const std::string initialize =
      json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}.dump();
  const std::string full =
      json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/semanticTokens/full"},
           {"params", {{"textDocument", {{"uri", kUri}}}}}}.dump();

  // The floor under the open: the document's scan alone.
  {
    const auto at = clock_type::now();
    const lexer_lsp::document alone(text);
    f.scan = millisecondsSince(at);
  }
  countingBuffer counted;
  std::ostream out(&counted);
  std::ostream log(nullptr);
  lexer_lsp::server session(out, log);
  session.handle(initialize);
  // The open and the first tokens, kRounds times (closed between them):
  // the median of each, and the spread of their sum.
  std::vector<double> opens, fulls, sums;
  std::size_t before = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0)
      session.handle(json{{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"},
                          {"params", {{"textDocument", {{"uri", kUri}}}}}}.dump());
    auto start = clock_type::now();
    session.handle(open);
    opens.push_back(millisecondsSince(start));
    before = counted.bytes;
    start = clock_type::now();
    session.handle(full);
    fulls.push_back(millisecondsSince(start));
    sums.push_back(opens.back() + fulls.back());
    f.fullBytes = counted.bytes - before;
  }
  f.open = percentile(opens, 0.5);
  f.full = percentile(fulls, 0.5);
  f.both = percentile(sums, 0.5);
  f.bothLow = percentile(sums, 0);
  f.bothHigh = percentile(sums, 1);
  const lexer_lsp::document& doc = session.documents().at(kUri).doc;
  f.lines = doc.lineCount();
  f.tokens = doc.semanticTotal();
  f.unknown = doc.unknownCount();
  f.overhead = doc.overheadBytes();

  std::uint64_t resultId = kRounds;
  int version = 1;
  int id = 2;
  const std::size_t middle = lineCount / 2;
  const auto keystroke = [&](kind& into, const std::string& change) {
    const std::string ask = deltaRequest(id++, std::to_string(resultId));
    before = counted.bytes;
    const auto at = clock_type::now();
    session.handle(change);
    session.handle(ask);
    into.times.push_back(millisecondsSince(at));
    into.bytes.push_back(static_cast<double>(counted.bytes - before));
    ++resultId;
  };
  for (int k = 0; k < keystrokes; ++k) {
    // On lines a little apart, so that not every keystroke meets the same
    // line; each pair leaves the text as it was.
    const std::size_t line = middle + static_cast<std::size_t>(k % 16) * 3;
    keystroke(f.letter, changeBody(++version, line, 0, line, 0, "q"));
    keystroke(f.letter, changeBody(++version, line, 0, line, 1, ""));
    keystroke(f.enter, changeBody(++version, line, 0, line, 0, "\n"));
    keystroke(f.join, changeBody(++version, line, 0, line + 1, 0, ""));
  }
  return f;
}

// Peak resident memory of the process in KiB, from /proc (0 elsewhere).
long peakKib() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

// Makes the peak resident memory the present one (Linux; elsewhere the
// peak stays the process's).
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5\n";
}

// One line of `x = y + 1; ` repeated to 337 KB with a comment holding
// "é" at its end, in a document of a few lines: a letter typed at the
// line's start and taken away, with its delta request, in each encoding.
void longLine(int keystrokes) {
  std::string line;
  while (line.size() < 337000) line += "x = y + 1; ";
  line += "// \xC3\xA9";
  const std::string text = "a = 1\n" + line + "\nb = 2\n";
  double medians[2] = {0, 0};
  for (const bool utf8 : {true, false}) {
    countingBuffer counted;
    std::ostream out(&counted);
    std::ostream log(nullptr);
    lexer_lsp::server session(out, log);
    json capabilities = json::object();
    if (utf8) capabilities["general"]["positionEncodings"] = {"utf-8"};
    session.handle(json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", capabilities}}}}.dump());
    session.handle(json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                        {"params", {{"textDocument", {{"uri", kUri}, {"languageId", "lx"}, {"version", 1}, {"text", text}}}}}}
                       .dump());
    session.handle(json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/semanticTokens/full"},
                        {"params", {{"textDocument", {{"uri", kUri}}}}}}.dump());
    std::vector<double> times;
    std::uint64_t resultId = 1;
    int version = 1;
    for (int k = 0; k < keystrokes; ++k) {
      const std::string change = k % 2 == 0 ? changeBody(++version, 1, 0, 1, 0, "q") : changeBody(++version, 1, 0, 1, 1, "");
      const std::string ask = deltaRequest(k + 2, std::to_string(resultId++));
      const auto at = clock_type::now();
      session.handle(change);
      session.handle(ask);
      times.push_back(millisecondsSince(at));
    }
    medians[utf8 ? 0 : 1] = percentile(times, 0.5);
  }
  std::printf("a keystroke on a 337 KB line ending in a comment with \"\xC3\xA9\": UTF-8 %.2f ms, UTF-16 %.2f ms (%.2f x)\n",
              medians[0], medians[1], medians[1] / medians[0]);
}

void memory() {
  // As many lines as make the message's body just fit the 64 MiB taken:
  // a line is 9 bytes there, its line feed written as an escape.
  std::string text;
  const std::size_t lines = ((std::size_t{64} << 20) - 200) / 9;
  text.reserve(lines * 8);
  for (std::size_t i = 0; i < lines; ++i) text += "x = 1 @\n";
  std::string open =
      json{{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params", {{"textDocument", {{"uri", kUri}, {"languageId", "lx"}, {"version", 1}, {"text", text}}}}}}
          .dump();
  std::string().swap(text);
  // The peak from here on: the message (the body a server is handed) and
  // whatever the open adds to it.
  const long atStart = peakKib();
  resetPeak();
  const long bodyKib = static_cast<long>(open.size() >> 10);
  countingBuffer counted;
  std::ostream out(&counted);
  std::ostream log(nullptr);
  lexer_lsp::server session(out, log);
  session.handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})");
  const auto start = clock_type::now();
  session.handle(std::move(open));
  const double took = millisecondsSince(start);
  const lexer_lsp::document& doc = session.documents().at(kUri).doc;
  const long peak = peakKib();
  std::printf("64 MiB of \"x = 1 @\": %zu lines, open %.0f ms, %zu bytes written, peak resident %ld MiB "
              "= %.2f x the body (%ld MiB before the open, the message included), %.1f bytes a line beside the text\n",
              doc.lineCount(), took, counted.bytes, peak / 1024, static_cast<double>(peak) / static_cast<double>(bodyKib),
              atStart / 1024, static_cast<double>(doc.overheadBytes()) / static_cast<double>(doc.lineCount()));
}

}  // namespace

int main(int argc, char** argv) {
  int keystrokes = 250;
  std::vector<std::size_t> sizes = {10000, 100000, 1000000};
  bool withMemory = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      keystrokes = 4;
      sizes = {2000};
    } else if (arg == "--keystrokes" && i + 1 < argc) {
      keystrokes = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::stringstream list(argv[++i]);
      std::string item;
      while (std::getline(list, item, ',')) sizes.push_back(std::strtoul(item.c_str(), nullptr, 10));
    } else if (arg == "--memory") {
      withMemory = true;
    } else {
      std::cerr << "usage: bench_lsp [--smoke] [--keystrokes N] [--sizes A,B,...] [--memory]\n";
      return 2;
    }
  }
  std::vector<figures> all;
  for (const std::size_t size : sizes) all.push_back(measure(size, keystrokes));
  std::printf("keystrokes: didChange + delta request, server side; %d of each kind; open and first tokens: medians "
              "of %d; times in ms\n\n", 2 * keystrokes, kRounds);
  std::printf("| | ");
  for (const figures& f : all) std::printf("%zu lines | ", f.lines);
  std::printf("\n| --- |");
  for (std::size_t i = 0; i < all.size(); ++i) std::printf(" --- |");
  std::printf("\n");
  const auto row = [&](const char* name, auto cell) {
    std::printf("| %s |", name);
    for (const figures& f : all) std::printf(" %s |", cell(f).c_str());
    std::printf("\n");
  };
  const auto text = [](const char* format, auto... values) {
    char cell[128];
    std::snprintf(cell, sizeof cell, format, values...);
    return std::string(cell);
  };
  row("semantic tokens / unrecognised", [&](const figures& f) { return text("%zu / %zu", f.tokens, f.unknown); });
  row("bytes a line beside the text", [&](const figures& f) {
    return text("%.1f", static_cast<double>(f.overhead) / static_cast<double>(f.lines));
  });
  row("open", [&](const figures& f) { return text("%.1f", f.open); });
  row("of which: the document alone", [&](const figures& f) { return text("%.1f", f.scan); });
  row("first whole semantic tokens", [&](const figures& f) { return text("%.1f (%zu bytes)", f.full, f.fullBytes); });
  row("open + first tokens (lowest-highest)", [&](const figures& f) { return text("%.1f (%.1f-%.1f)", f.both, f.bothLow, f.bothHigh); });
  const auto kindRows = [&](const char* name, kind figures::*which) {
    const std::string median = std::string(name) + ": median / p99";
    row(median.c_str(), [&](const figures& f) {
      const kind& k = f.*which;
      return text("%.3f / %.3f", percentile(k.times, 0.5), percentile(k.times, 0.99));
    });
    const std::string bytes = std::string(name) + ": bytes sent";
    row(bytes.c_str(), [&](const figures& f) { return text("%.0f", percentile((f.*which).bytes, 0.5)); });
  };
  kindRows("letter", &figures::letter);
  kindRows("Enter", &figures::enter);
  kindRows("Backspace joining lines", &figures::join);
  std::printf("\n");
  longLine(std::min(keystrokes, 40));
  if (withMemory) memory();
  return 0;
}
