// SPDX-License-Identifier: MIT
// bench_lsp.cpp - the language server's speed on a large document.
//
// For each size (10,000 and 100,000 lines of the benchmarks' generated
// program): scanProgram on the document's lines; the server, in-process,
// opening the document and answering its first semantic-tokens request;
// then 100 single-character edits in the middle of the document, each
// followed by a semantic-tokens request, once with full answers and once
// with deltas. Every figure is the median of the repetitions, with the
// lowest and highest beside it.
//
//   bench_lsp [--smoke] [--repetitions N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>
#include <string>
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

struct series {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  std::string text() const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    char line[96];
    std::snprintf(line, sizeof line, "%9.3f ms (%.3f-%.3f)", sorted[sorted.size() / 2],
                  sorted.front(), sorted.back());
    return line;
  }
  double median() const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

std::string firstLines(const std::string& program, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i) end = program.find('\n', end) + 1;
  return program.substr(0, end);
}

const std::string kUri = "file:///bench.lx";

std::string tokensRequest(int id, const std::string* previous) {
  json params = {{"textDocument", {{"uri", kUri}}}};
  if (previous != nullptr) params["previousResultId"] = *previous;
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", previous ? "textDocument/semanticTokens/full/delta"
                                  : "textDocument/semanticTokens/full"},
              {"params", params}}
      .dump();
}

// Edit k of the 100: inserts a letter at the start of the middle line, or
// takes it away again, so that the document stays the same size.
std::string editBody(std::size_t middle, int version) {
  const bool insert = version % 2 == 0;
  const json range = {{"start", {{"line", middle}, {"character", 0}}},
                      {"end", {{"line", middle}, {"character", insert ? 0 : 1}}}};
  return json{{"jsonrpc", "2.0"},
              {"method", "textDocument/didChange"},
              {"params",
               {{"textDocument", {{"uri", kUri}, {"version", version}}},
                {"contentChanges", {{{"range", range}, {"text", insert ? "q" : ""}}}}}}}
      .dump();
}

struct figures {
  series scan3, scan, open, full, change, editFull, editDelta, replace, encode;
  std::size_t tokens = 0, unknown = 0, fullBytes = 0, deltaBytes = 0;
};

void measure(std::size_t lineCount, int repetitions, int edits, figures& f) {
  const std::string text = firstLines(generateProgram(lineCount * 40, 42), lineCount);
  const lexer_lsp::document model(text);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < model.lineCount(); ++i) lines.push_back(model.line(i));
  const std::size_t middle = lineCount / 2;
  f.unknown = 0;
  for (std::size_t i = 0; i < model.lineCount(); ++i)
    f.unknown += static_cast<std::size_t>(std::count(model.categories(i).begin(), model.categories(i).end(), UNKNOWN));
  const std::string open =
      json{{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params", {{"textDocument", {{"uri", kUri}, {"languageId", "lx"}, {"version", 1}, {"text", text}}}}}}
          .dump();
  const std::string initialize =
      json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}.dump();

  for (int r = 0; r < repetitions; ++r) {
    {
      std::vector<std::vector<std::string>> tokens;
      std::vector<std::vector<tokenCategory>> categories;
      std::vector<std::vector<tokenSpan>> spans;
      const auto start = clock_type::now();
      lexer_lsp::scanQuietly(lines, tokens, categories, spans);
      f.scan.add(millisecondsSince(start));
    }
    {
      std::vector<std::vector<std::string>> tokens;
      std::vector<std::vector<tokenCategory>> categories;
      countingBuffer dropped;
      std::streambuf* const saved = std::cout.rdbuf(&dropped);
      const auto start = clock_type::now();
      scanProgram(lines, tokens, categories);
      f.scan3.add(millisecondsSince(start));
      std::cout.rdbuf(saved);
    }
    for (const bool delta : {false, true}) {
      countingBuffer counted;
      std::ostream out(&counted);
      std::ostream log(nullptr);
      lexer_lsp::server session(out, log);
      session.handle(initialize);
      auto start = clock_type::now();
      session.handle(open);
      if (!delta) f.open.add(millisecondsSince(start));
      std::size_t before = counted.bytes;
      start = clock_type::now();
      session.handle(tokensRequest(1, nullptr));
      if (!delta) {
        f.full.add(millisecondsSince(start));
        f.fullBytes = counted.bytes - before;
      }
      std::uint64_t resultId = 1;
      std::string previous = "1";
      for (int k = 0; k < edits; ++k) {
        const std::string change = editBody(middle, k + 2);
        const std::string ask = tokensRequest(k + 2, delta ? &previous : nullptr);
        start = clock_type::now();
        session.handle(change);
        const double changed = millisecondsSince(start);
        before = counted.bytes;
        session.handle(ask);
        const double answered = millisecondsSince(start);
        previous = std::to_string(++resultId);
        if (delta) {
          f.editDelta.add(answered);
          f.deltaBytes = counted.bytes - before;
        } else {
          f.change.add(changed);
          f.editFull.add(answered);
        }
      }
    }
    {
      // The document's own part of an edit, and the encoding of the
      // tokens before they become JSON.
      lexer_lsp::document doc(text);
      auto start = clock_type::now();
      for (int k = 0; k < edits; ++k)
        doc.replace({middle, 0}, {middle, k % 2 == 0 ? 0u : 1u}, k % 2 == 0 ? "q" : "",
                    lexer_lsp::positionEncoding::utf16);
      f.replace.add(millisecondsSince(start) / edits);
      start = clock_type::now();
      f.tokens = lexer_lsp::encodeSemanticTokens(doc, lexer_lsp::positionEncoding::utf16).size() / 5;
      f.encode.add(millisecondsSince(start));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 7;
  int edits = 100;
  std::vector<std::size_t> sizes = {10000, 100000};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      repetitions = 1;
      edits = 4;
      sizes = {2000};
    } else if (arg == "--repetitions" && i + 1 < argc) {
      repetitions = std::max(1, std::atoi(argv[++i]));
    } else {
      std::cerr << "usage: bench_lsp [--smoke] [--repetitions N]\n";
      return 2;
    }
  }
  for (const std::size_t size : sizes) {
    figures f;
    measure(size, repetitions, edits, f);
    std::printf("== %zu lines, %zu semantic tokens; median (lowest-highest) of %d repetitions\n",
                size, f.tokens, repetitions);
    std::printf("scanProgram (3 arguments)          %s\n", f.scan3.text().c_str());
    std::printf("scanProgram (4 arguments)          %s\n", f.scan.text().c_str());
    std::printf("didOpen (parse, split, scan, diagnostics) %s\n", f.open.text().c_str());
    std::printf("first full semantic tokens answer  %s  (%zu bytes)\n", f.full.text().c_str(), f.fullBytes);
    std::printf("open + first answer / scanProgram  %9.2f x\n", (f.open.median() + f.full.median()) / f.scan.median());
    std::printf("first answer / scanProgram         %9.2f x\n", f.full.median() / f.scan.median());
    std::printf("edit: document update (rescan)     %s\n", f.replace.text().c_str());
    std::printf("edit: didChange with diagnostics   %s  (%zu diagnostics)\n", f.change.text().c_str(), f.unknown);
    std::printf("edit + full answer                 %s  (%.2f of the first)\n", f.editFull.text().c_str(),
                f.editFull.median() / f.full.median());
    std::printf("edit + delta answer                %s  (%zu bytes)\n", f.editDelta.text().c_str(), f.deltaBytes);
    std::printf("tokens encoded, before JSON        %s\n", f.encode.text().c_str());
  }
  return 0;
}
