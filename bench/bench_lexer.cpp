// SPDX-License-Identifier: MIT
// bench_lexer.cpp - throughput of the lexer library on a generated program,
// against two generated scanners and the table-filling floor.
//
// Every benchmark reports bytes/s (program bytes, line ends included) and
// tokens/s. There are two generated programs: the main one (indented by 2
// blanks, 5.7 M tokens in 20 MB) and a sparser one (indented by 5, 5.0 M
// tokens in 20 MB, the benchmarks named ..._Sparse); scanProgram, its
// peers and the floor run on both. The programs are 20 MB unless the flag
// --program_bytes=N or the environment variable LEXER_BENCH_BYTES says
// otherwise. std::cout writes into a discarding buffer while a benchmark
// runs, so the notices of unrecognised tokens cost their formatting but no
// I/O.
//
// Before anything is timed, each peer scans both programs, fresh and into
// the tables of another program, and must build exactly scanProgram's
// tables; otherwise the run stops with status 1.
//
// --rounds=N (default 1) runs every benchmark once per round, the
// benchmarks of a round in an order of their own (shuffled with the round's
// number as the seed), so that a change in the machine's load falls on all
// of them alike; those of one program run together, in a shuffled order
// of their own, so that the benchmarks a ratio compares are timed within
// seconds of each other. The summary gives each figure as the median and the range
// over the rounds, and each ratio as the median and range of the ratios
// within a round.
//
// --part=flat runs only the comparison of the flat token table: scanText
// against the three-argument scanProgram filling fresh tables and against
// re2c and flex filling the same flat arrays (re2c_flat_scanner.re,
// flex_flat_scanner.l), each on both programs, fresh, with the time to free
// the result left out and counted; before that each flat peer must build
// exactly scanText's table on both programs, or the run stops with status
// 1. It also measures the heap each result holds. --part=library runs the
// rest; the default runs both.
//
// By default the benchmarks run on a warm heap: malloc is told to keep the memory it
// is given back (no trimming, no separate mappings for blocks below 32 MB)
// and every scan runs once untimed before it is timed. Otherwise a scan
// that happens to get fresh pages from the kernel pays its page faults and
// runs up to twice as long as one that reuses freed memory, and the figures
// depend on which benchmark ran before. Freed small blocks are merged at
// once (no fast bins), so that freeing the tables of the previous iteration
// is done where it happens, outside the timed region, and not in the first
// large allocation of the next scan. The cost of fresh memory is in the
// whole program's figures of run.sh instead. --untuned_heap leaves malloc
// as a program gets it, and --count_free counts, in the library part, the
// time to free the tables of a fresh scan (the flat part times both ways
// always): together they give the figures a user of the library sees.
#include <benchmark/benchmark.h>
#include <malloc.h>  // mallopt, mallinfo2
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/discarding_buffer.h"
#include "bench/generate_program.h"
#include "lexer/lexer.h"
#ifdef LEXER_BENCH_BOTH_PLANES
#include "lexer/scanner.h"  // planesTarget, forceStandardPlanes
#endif
#ifdef LEXER_BENCH_HAVE_FLEX
#include "bench/flex_scanner.h"
#endif
#if defined(LEXER_BENCH_HAVE_FLEX) || defined(LEXER_BENCH_HAVE_RE2C)
#include "bench/flat_peers.h"
#endif
#ifdef LEXER_BENCH_HAVE_RE2C
#include "bench/re2c_scanner.h"
#endif

namespace {

constexpr std::uint64_t kSeed = 1;
constexpr std::size_t kDefaultProgramBytes = 20'000'000;

using tokenTable = std::vector<std::vector<std::string>>;
using categoryTable = std::vector<std::vector<tokenCategory>>;

using spanTable = std::vector<std::vector<tokenSpan>>;

// The tables one scan fills; the spans only by the four-argument
// scanProgram.
struct tables {
  tokenTable tokens;
  categoryTable categories;
  spanTable spans;

  bool empty() const { return tokens.empty() && categories.empty(); }
  void drop() {
    tokenTable().swap(tokens);
    categoryTable().swap(categories);
    spanTable().swap(spans);
  }
};

struct program {
  std::string text;
  std::vector<std::string> lines;
  tables scanned;  // by scanProgram
  std::size_t tokens = 0;
  std::size_t unrecognised = 0;
};

std::size_t gProgramBytes = kDefaultProgramBytes;
// --count_free: the fresh benchmarks of the library part count the time to
// free the tables they filled.
bool gCountFree = false;
// false with --untuned_heap: malloc as a program gets it.
bool gTunedHeap = true;

constexpr std::size_t kMainIndent = 2;
constexpr std::size_t kSparseIndent = 5;

// Programs are generated and scanned once per size, indentation and seed
// and kept for all runs.
const program& programOf(std::size_t bytes, std::size_t indent = kMainIndent,
                         std::uint64_t seed = kSeed) {
  static std::map<std::tuple<std::size_t, std::size_t, std::uint64_t>,
                  std::unique_ptr<program>>
      programs;
  std::unique_ptr<program>& entry = programs[{bytes, indent, seed}];
  if (!entry) {
    entry = std::make_unique<program>();
    entry->text = generateProgram(bytes, seed, indent);
    entry->lines = programLines(entry->text);
    const discardedCout quiet;
    scanProgram(entry->lines, entry->scanned.tokens,
                entry->scanned.categories);
    for (const std::vector<tokenCategory>& categories :
         entry->scanned.categories) {
      entry->tokens += categories.size();
      for (const tokenCategory category : categories) {
        if (category == UNKNOWN) ++entry->unrecognised;
      }
    }
  }
  return *entry;
}

const program& mainProgram() { return programOf(gProgramBytes); }

void setThroughput(benchmark::State& state, const program& p) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(p.text.size()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(p.tokens),
                         benchmark::Counter::kIsIterationInvariantRate);
}

// A way to fill the tables from the program lines.
using scanner = void (*)(const std::vector<std::string>&, tables&);

template <void (*scan)(const std::vector<std::string>&, tokenTable&,
                       categoryTable&)>
void scanInto(const std::vector<std::string>& lines, tables& into) {
  scan(lines, into.tokens, into.categories);
}

void scanWithSpans(const std::vector<std::string>& lines, tables& into) {
  scanProgram(lines, into.tokens, into.categories, into.spans);
}

struct namedScanner {
  const char* label;  // in the summary
  const char* name;   // of its benchmarks, before "Rescan" and "_Sparse"
  scanner scan;
};

// scanProgram, three- and four-argument, and its peers.
std::vector<namedScanner> scanners() {
  std::vector<namedScanner> all = {
      {"scanProgram", "BM_ScanProgram", scanInto<scanProgram>},
      {"scanProgram with spans", "BM_ScanProgramSpans", scanWithSpans}};
#ifdef LEXER_BENCH_HAVE_RE2C
  all.push_back(
      {"re2c, plain", "BM_Re2cScanProgram", scanInto<re2cScanProgram>});
  all.push_back(
      {"re2c, -g", "BM_Re2cGotoScanProgram", scanInto<re2cGotoScanProgram>});
#endif
#ifdef LEXER_BENCH_HAVE_FLEX
  all.push_back(
      {"flex -Cf", "BM_FlexScanProgram", scanInto<flexScanProgram>});
#endif
  return all;
}

// Times `scan` filling the tables from the program lines, after one untimed
// warm-up scan. Fresh: each timed scan fills empty tables, as the console
// program's first scan does; the tables of the previous scan are freed
// outside the timed region. Rescan: each timed scan fills the tables that
// the previous scan of the same program left, which it must empty or reuse.
// With `freeCounted`, a fresh scan's tables are freed inside the timed
// region, as a program that scans and is done with the tables pays it.
void timeScans(benchmark::State& state, const program& p, scanner scan,
               bool rescan, bool freeCounted) {
  tables filled;
  const discardedCout quiet;
  scan(p.lines, filled);  // warm-up
  freeCounted = freeCounted && !rescan;
  if (freeCounted) filled.drop();
  for (auto _ : state) {
    if (!rescan && !freeCounted) {
      state.PauseTiming();
      filled.drop();
      state.ResumeTiming();
    }
    scan(p.lines, filled);
    benchmark::DoNotOptimize(filled.tokens.data());
    benchmark::DoNotOptimize(filled.categories.data());
    if (freeCounted) filled.drop();
  }
  setThroughput(state, p);
}

void benchmarkScanner(benchmark::State& state, scanner scan, bool rescan,
                      std::size_t indent) {
  timeScans(state, programOf(gProgramBytes, indent), scan, rescan,
            gCountFree);
}

// A way to fill the flat token table from the program's text.
using flatScanner = bool (*)(const char*, std::size_t, flatTokenTable&);

bool libraryFlatScan(const char* text, std::size_t size,
                     flatTokenTable& table) {
  return scanText(text, size, LINE_FEED_ENDS, table);
}

// What fills the library's planes; where it is not known (a shared
// library keeps its choice to itself) "" and no standard-planes run.
const char* planesTarget() {
#ifdef LEXER_BENCH_BOTH_PLANES
  return lexer_internal::planesTarget();
#else
  return "";
#endif
}

bool simdPlanes() {
  const std::string_view target = planesTarget();
  return !target.empty() && target != "standard";
}

// scanText with the standard planes where the library has SIMD ones.
bool libraryFlatScanStandard(const char* text, std::size_t size,
                             flatTokenTable& table) {
#ifdef LEXER_BENCH_BOTH_PLANES
  lexer_internal::forceStandardPlanes(true);
#endif
  const bool scanned = scanText(text, size, LINE_FEED_ENDS, table);
#ifdef LEXER_BENCH_BOTH_PLANES
  lexer_internal::forceStandardPlanes(false);
#endif
  return scanned;
}

struct namedFlatScanner {
  const char* label;  // in the summary
  const char* name;   // of its benchmarks, before "Free" and "_Sparse"
  flatScanner scan;
};

// scanText and the peers filling the same arrays.
std::vector<namedFlatScanner> flatScanners() {
  std::vector<namedFlatScanner> all = {
      {"scanText", "BM_FlatScanText", libraryFlatScan}};
  if (simdPlanes()) {
    all.push_back({"scanText, standard planes", "BM_FlatScanTextStandard",
                   libraryFlatScanStandard});
  }
#ifdef LEXER_BENCH_HAVE_RE2C
  all.push_back({"re2c, flat", "BM_FlatRe2c", re2cFlatScanText});
#endif
#ifdef LEXER_BENCH_HAVE_FLEX
  all.push_back({"flex -Cf, flat", "BM_FlatFlex", flexFlatScanText});
#endif
  return all;
}

// Times `scan` filling a fresh flat table from the program's text, after
// one untimed warm-up scan. The table of the previous scan is freed outside
// the timed region, or inside it with `freeCounted`.
void timeFlatScans(benchmark::State& state, const program& p,
                   flatScanner scan, bool freeCounted) {
  flatTokenTable table;
  scan(p.text.c_str(), p.text.size(), table);  // warm-up
  if (freeCounted) table = flatTokenTable();
  for (auto _ : state) {
    if (!freeCounted) {
      state.PauseTiming();
      table = flatTokenTable();
      state.ResumeTiming();
    }
    scan(p.text.c_str(), p.text.size(), table);
    benchmark::DoNotOptimize(table.tokenStarts.data());
    benchmark::DoNotOptimize(table.lineStarts.data());
    if (freeCounted) table = flatTokenTable();
  }
  setThroughput(state, p);
}

void benchmarkFlat(benchmark::State& state, flatScanner scan,
                   bool freeCounted, std::size_t indent) {
  timeFlatScans(state, programOf(gProgramBytes, indent), scan, freeCounted);
}

// The three-argument scanProgram, fresh, in the flat comparison.
void benchmarkFlatScanProgram(benchmark::State& state, bool freeCounted,
                              std::size_t indent) {
  timeScans(state, programOf(gProgramBytes, indent), scanInto<scanProgram>,
            false, freeCounted);
}

void BM_TokenizeLine(benchmark::State& state) {
  const program& p = mainProgram();
  std::vector<std::string> tokenVect;
  for (auto _ : state) {
    for (const std::string& line : p.lines) {
      tokenizeLine(line, tokenVect);
      benchmark::DoNotOptimize(tokenVect.data());
    }
  }
  setThroughput(state, p);
}

void BM_ClassifyTokens(benchmark::State& state) {
  const program& p = mainProgram();
  std::vector<tokenCategory> categoryVect;
  const discardedCout quiet;
  for (auto _ : state) {
    for (const std::vector<std::string>& tokenVect : p.scanned.tokens) {
      classifyTokens(tokenVect, categoryVect);
      benchmark::DoNotOptimize(categoryVect.data());
    }
  }
  setThroughput(state, p);
}

void BM_PrintLexicalInfo(benchmark::State& state) {
  const program& p = mainProgram();
  std::size_t reportBytes = 0;
  {
    const discardedCout quiet;
    for (auto _ : state) {
      printLexicalInfo(p.scanned.tokens, p.scanned.categories);
    }
    reportBytes = quiet.bytesWritten();
  }
  setThroughput(state, p);
  state.counters["report_bytes/s"] = benchmark::Counter(
      static_cast<double>(reportBytes), benchmark::Counter::kIsRate);
}

// The work that any scanner filling these tables must do, and no lexing,
// taken from tables scanned beforehand. Fresh: for each line a token vector
// and a category vector of exact size, a copy of every token and its
// category. Rescan: the same copied into the tables of the previous
// iteration, whose vectors and strings already have the room. Every scanner
// pays this; what it spends above it is its own lexing.
void tableFillingFloor(benchmark::State& state, bool rescan,
                       std::size_t indent) {
  const program& p = programOf(gProgramBytes, indent);
  tables filled;
  for (auto _ : state) {
    if (rescan && !filled.empty()) {
      for (std::size_t i = 0; i < p.lines.size(); ++i) {
        filled.tokens[i] = p.scanned.tokens[i];
        filled.categories[i] = p.scanned.categories[i];
      }
    } else {
      if (!gCountFree) {
        state.PauseTiming();
        filled.drop();
        state.ResumeTiming();
      }
      filled.tokens.reserve(p.lines.size());
      filled.categories.reserve(p.lines.size());
      for (std::size_t i = 0; i < p.lines.size(); ++i) {
        filled.tokens.emplace_back(p.scanned.tokens[i]);
        filled.categories.emplace_back(p.scanned.categories[i]);
      }
    }
    benchmark::DoNotOptimize(filled.tokens.data());
    benchmark::DoNotOptimize(filled.categories.data());
    if (!rescan && gCountFree) filled.drop();
  }
  setThroughput(state, p);
}

// scanProgram into the tables of another program of the same size, as an
// edited program is scanned into the tables of its earlier version: the
// iterations alternate between the main program and a second one of
// another seed, each scan filling the tables that the other left.
void BM_ScanProgramRescanOther(benchmark::State& state) {
  const program& p = mainProgram();
  const program& other = programOf(gProgramBytes, kMainIndent, kSeed + 1);
  tables filled;
  const discardedCout quiet;
  scanProgram(other.lines, filled.tokens, filled.categories);  // warm-up
  bool main = true;
  for (auto _ : state) {
    scanProgram(main ? p.lines : other.lines, filled.tokens,
                filled.categories);
    main = !main;
    benchmark::DoNotOptimize(filled.tokens.data());
    benchmark::DoNotOptimize(filled.categories.data());
  }
  setThroughput(state, p);
}

// scanProgram on a program of state.range(0) bytes, for the time per byte.
void BM_ScanProgramBySize(benchmark::State& state) {
  timeScans(state, programOf(static_cast<std::size_t>(state.range(0))),
            scanInto<scanProgram>, false, gCountFree);
}

// Each peer must build scanProgram's tables on both programs, fresh and
// into the tables of another program. Says which one did not, and where.
bool peersAgree() {
  const program& other = programOf(gProgramBytes, kMainIndent, kSeed + 1);
  bool agree = true;
  for (const namedScanner& peer : scanners()) {
    for (const std::size_t indent : {kMainIndent, kSparseIndent}) {
      const program& p = programOf(gProgramBytes, indent);
      for (const bool rescan : {false, true}) {
        tables filled;
        const discardedCout quiet;
        if (rescan) peer.scan(other.lines, filled);
        peer.scan(p.lines, filled);
        if (filled.tokens == p.scanned.tokens &&
            filled.categories == p.scanned.categories) {
          continue;
        }
        std::size_t line = 0;
        while (line < p.lines.size() && line < filled.tokens.size() &&
               line < filled.categories.size() &&
               filled.tokens[line] == p.scanned.tokens[line] &&
               filled.categories[line] == p.scanned.categories[line]) {
          ++line;
        }
        std::cout << "bench_lexer: " << peer.label << " does not build "
                  << "scanProgram's tables on the "
                  << (indent == kMainIndent ? "main" : "sparse")
                  << " program" << (rescan ? " as a rescan" : "")
                  << "; the first line that differs is line " << line
                  << "\n";
        agree = false;
      }
    }
  }
  return agree;
}

// Where two flat tables first differ, in words; "" when they are equal.
std::string firstDifference(const flatTokenTable& a, const flatTokenTable& b) {
  if (a.textSize != b.textSize) return "the text sizes differ";
  const std::size_t tokens = std::min(a.tokenCount(), b.tokenCount());
  for (std::size_t k = 0; k < tokens; ++k) {
    if (a.tokenStarts[k] != b.tokenStarts[k] ||
        a.tokenLengths[k] != b.tokenLengths[k] ||
        a.tokenCategories[k] != b.tokenCategories[k]) {
      return "token " + std::to_string(k) + " is (" +
             std::to_string(a.tokenStarts[k]) + ", " +
             std::to_string(a.tokenLengths[k]) + ", " +
             std::to_string(a.tokenCategories[k]) + ") against (" +
             std::to_string(b.tokenStarts[k]) + ", " +
             std::to_string(b.tokenLengths[k]) + ", " +
             std::to_string(b.tokenCategories[k]) + ")";
    }
  }
  if (a.tokenCount() != b.tokenCount()) {
    return std::to_string(a.tokenCount()) + " tokens against " +
           std::to_string(b.tokenCount());
  }
  const std::size_t lines = std::min(a.lineCount(), b.lineCount());
  for (std::size_t k = 0; k < lines; ++k) {
    if (a.lineStarts[k] != b.lineStarts[k] ||
        a.lineFirstTokens[k] != b.lineFirstTokens[k]) {
      return "line " + std::to_string(k) + " is (" +
             std::to_string(a.lineStarts[k]) + ", " +
             std::to_string(a.lineFirstTokens[k]) + ") against (" +
             std::to_string(b.lineStarts[k]) + ", " +
             std::to_string(b.lineFirstTokens[k]) + ")";
    }
  }
  if (a.lineCount() != b.lineCount()) {
    return std::to_string(a.lineCount()) + " lines against " +
           std::to_string(b.lineCount());
  }
  if (a.tokenStarts.size() != a.tokenLengths.size() ||
      a.tokenStarts.size() != a.tokenCategories.size() ||
      a.lineStarts.size() != a.lineFirstTokens.size()) {
    return "its arrays differ in length";
  }
  return "";
}

// scanText's table of a program, kept for the checks.
const flatTokenTable& flatTableOf(std::size_t indent) {
  static std::map<std::size_t, flatTokenTable> tables;
  const auto found = tables.find(indent);
  if (found != tables.end()) return found->second;
  flatTokenTable& table = tables[indent];
  const program& p = programOf(gProgramBytes, indent);
  libraryFlatScan(p.text.c_str(), p.text.size(), table);
  return table;
}

// scanText must give scanProgram's categories, token for token, or the
// comparison would weigh different work; then each flat peer must build
// exactly scanText's table on both programs, fresh and into the table of
// another program. Says which one did not, and where.
bool flatPeersAgree() {
  const program& other = programOf(gProgramBytes, kMainIndent, kSeed + 1);
  bool agree = true;
  for (const std::size_t indent : {kMainIndent, kSparseIndent}) {
    const char* name = indent == kMainIndent ? "main" : "sparse";
    const program& p = programOf(gProgramBytes, indent);
    const flatTokenTable& library = flatTableOf(indent);
    std::vector<std::uint8_t> categories;
    for (const std::vector<tokenCategory>& line : p.scanned.categories) {
      for (const tokenCategory category : line) {
        categories.push_back(static_cast<std::uint8_t>(category));
      }
    }
    if (categories != library.tokenCategories) {
      std::cout << "bench_lexer: scanText does not give scanProgram's "
                << library.tokenCount() << " categories on the " << name
                << " program (" << categories.size() << " tokens)\n";
      agree = false;
    }
    for (const namedFlatScanner& peer : flatScanners()) {
      for (const bool rescan : {false, true}) {
        flatTokenTable table;
        if (rescan) peer.scan(other.text.c_str(), other.text.size(), table);
        const bool scanned = peer.scan(p.text.c_str(), p.text.size(), table);
        const std::string difference = firstDifference(table, library);
        if (scanned && difference.empty()) continue;
        std::cout << "bench_lexer: " << peer.label << " does not build "
                  << "scanText's table on the " << name << " program"
                  << (rescan ? " into another's table" : "") << ": "
                  << (scanned ? difference : "it failed") << "\n";
        agree = false;
      }
    }
  }
  return agree;
}

// The heap in use, in bytes: malloc's blocks and its separate mappings,
// with their headers.
std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// What the result of a fresh scan holds on the heap, per program.
struct heapOfResult {
  std::size_t bytes = 0;   // the whole result, by malloc's count
  std::size_t tokens = 0;  // of the program
  std::size_t lines = 0;   // of the result: program lines or text lines
  // The flat table's arrays by their capacity: the token arrays and the
  // line arrays; 0 for the vector tables.
  std::size_t tokenArrays = 0;
  std::size_t lineArrays = 0;
};

// label -> indent -> figures.
std::map<std::string, std::map<std::size_t, heapOfResult>> gHeapOfResults;

// Measures, by malloc's count, the heap that the result of one fresh scan
// of each program holds, for each scanner of the flat comparison.
void measureHeapOfResults() {
  for (const std::size_t indent : {kMainIndent, kSparseIndent}) {
    const program& p = programOf(gProgramBytes, indent);
    {
      const discardedCout quiet;
      const std::size_t before = heapInUse();
      tables filled;
      scanProgram(p.lines, filled.tokens, filled.categories);
      heapOfResult& figures = gHeapOfResults["scanProgram"][indent];
      figures.bytes = heapInUse() - before;
      figures.tokens = p.tokens;
      figures.lines = p.lines.size();
    }
    for (const namedFlatScanner& s : flatScanners()) {
      const std::size_t before = heapInUse();
      flatTokenTable table;
      s.scan(p.text.c_str(), p.text.size(), table);
      heapOfResult& figures = gHeapOfResults[s.label][indent];
      figures.bytes = heapInUse() - before;
      figures.tokens = table.tokenCount();
      figures.lines = table.lineCount();
      figures.tokenArrays =
          table.tokenStarts.capacity() * sizeof(std::uint32_t) +
          table.tokenLengths.capacity() * sizeof(std::uint32_t) +
          table.tokenCategories.capacity() * sizeof(std::uint8_t);
      figures.lineArrays =
          table.lineStarts.capacity() * sizeof(std::uint32_t) +
          table.lineFirstTokens.capacity() * sizeof(std::uint32_t);
    }
  }
}

// Figures of one benchmark, one per round.
using perRound = std::map<int, double>;

struct spread {
  double median = 0.0;
  double least = 0.0;
  double most = 0.0;
  bool known = false;
};

spread spreadOf(std::vector<double> values) {
  spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.least = values.front();
  s.most = values.back();
  s.known = true;
  return s;
}

std::string text(const spread& s, const char* format) {
  if (!s.known) return "-";
  char out[96];
  std::snprintf(out, sizeof out, format, s.median, s.least, s.most);
  return out;
}

// Shows the runs as the console reporter does and keeps what the summary
// needs: the throughput of each benchmark in each round.
class summaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: this reporter replaces the one that the
  // --benchmark_color flag would set up.
  summaryReporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {
  }

  // The machine is described once, not once per benchmark.
  bool ReportContext(const Context& context) override {
    if (contextShown_) return true;
    contextShown_ = true;
    return ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      bytesPerSecond_[run.benchmark_name()][round_] = rate->second.value;
    }
  }

  // `load` is the machine's load average over the last minute as the
  // round starts, or a negative number where the system does not tell.
  void startRound(int round, double load) {
    round_ = round;
    if (load >= 0) loads_.push_back(load);
  }

  // Which parts ran, for the summary.
  void setParts(bool library, bool flat) {
    library_ = library;
    flat_ = flat;
  }

  void printSummary() const {
    std::ostream& out = GetOutputStream();
    if (!loads_.empty()) {
      out << "\nload average (1 min) as the rounds started: "
          << text(spreadOf(loads_), "median %.1f (%.1f-%.1f)") << "\n";
    }
    out << "heap: " << heapWords() << "\n";
    if (library_) librarySummary(out);
    if (flat_) flatSummary(out);
    out.flush();
  }

 private:
  static const char* heapWords() {
    return gTunedHeap ? "tuned (mallopt: no trimming, no separate mappings "
                        "below 32 MB, no fast bins)"
                      : "as a program gets it (no mallopt)";
  }

  // The flat comparison: for each program and each way of counting the
  // freeing, the throughput of each scanner and scanText's ratios to the
  // others within each round; a Markdown table; then, last, one line of
  // the ratios on the main program with the freeing counted.
  void flatSummary(std::ostream& out) const {
    struct column {
      const char* words;
      std::string mode;
      std::string suffix;
    };
    const column columns[] = {{"main, freeing left out", "", ""},
                              {"main, freeing counted", "Free", ""},
                              {"sparse, freeing left out", "", "_Sparse"},
                              {"sparse, freeing counted", "Free", "_Sparse"}};
    std::vector<std::pair<std::string, std::string>> rates = {
        {"scanText", "BM_FlatScanText"},
        {"scanProgram, 3 arguments, fresh", "BM_FlatScanProgram"}};
    if (simdPlanes()) {
      rates.emplace_back("scanText, standard planes",
                         "BM_FlatScanTextStandard");
    }
#ifdef LEXER_BENCH_HAVE_RE2C
    rates.emplace_back("re2c, flat table", "BM_FlatRe2c");
#endif
#ifdef LEXER_BENCH_HAVE_FLEX
    rates.emplace_back("flex -Cf, flat table", "BM_FlatFlex");
#endif
    const std::string us = "BM_FlatScanText";
    const std::pair<const char*, std::string> against[] = {
        {"scanProgram", "BM_FlatScanProgram"},
        {"re2c", "BM_FlatRe2c"},
        {"flex", "BM_FlatFlex"},
        {"standard planes", "BM_FlatScanTextStandard"}};
    char row[200];
    out << "\nthe flat token table, fresh, heap " << heapWords()
        << ";\nscanText's planes: "
        << (*planesTarget() != '\0' ? planesTarget() : "not known")
        << ";\nthroughput in MB/s and ratios of throughput within a round, "
           "median (least-most) of "
        << roundsOf(us) << " rounds:\n";
    for (const column& c : columns) {
      out << "  " << c.words << ":\n";
      for (const auto& [label, base] : rates) {
        std::snprintf(row, sizeof row, "    %-34s %s MB/s\n", label.c_str(),
                      text(megabytes(base + c.mode + c.suffix),
                           "%.1f (%.1f-%.1f)")
                          .c_str());
        out << row;
      }
      for (const auto& [label, base] : against) {
        const spread r = ratio(us + c.mode + c.suffix, base + c.mode + c.suffix,
                               false);
        if (!r.known) continue;
        std::snprintf(row, sizeof row, "    scanText / %-23s %s\n", label,
                      text(r, "%.2f (%.2f-%.2f)").c_str());
        out << row;
      }
    }
    out << "\nheap held by the result of one fresh scan (malloc's count, "
           "block headers included):\n";
    for (const auto& [label, byProgram] : gHeapOfResults) {
      for (const auto& [indent, h] : byProgram) {
        std::snprintf(
            row, sizeof row,
            "  %-16s %-6s %9.1f MB, %5.1f bytes a token (%zu tokens), %6.1f "
            "bytes a line (%zu lines)",
            label.c_str(), indent == kMainIndent ? "main" : "sparse",
            static_cast<double>(h.bytes) / 1e6,
            static_cast<double>(h.bytes) / static_cast<double>(h.tokens),
            h.tokens, static_cast<double>(h.bytes) / static_cast<double>(h.lines),
            h.lines);
        out << row;
        if (h.tokenArrays != 0) {
          std::snprintf(row, sizeof row,
                        "; its token arrays %.2f bytes a token, its line "
                        "arrays %.2f bytes a line",
                        static_cast<double>(h.tokenArrays) /
                            static_cast<double>(h.tokens),
                        static_cast<double>(h.lineArrays) /
                            static_cast<double>(h.lines));
          out << row;
        }
        out << "\n";
      }
    }

    // The table for bench/README.md.
    char size[32];
    std::snprintf(size, sizeof size, "%g MB",
                  static_cast<double>(gProgramBytes) / 1e6);
    out << "\nheap " << heapWords() << ":\n\n| " << size
        << " program, fresh |";
    for (const column& c : columns) out << " " << c.words << " |";
    out << "\n| ---";
    for (std::size_t k = 0; k < std::size(columns); ++k) out << " | ---";
    out << " |\n";
    for (const auto& [label, base] : rates) {
      out << "| " << label << ", MB/s";
      for (const column& c : columns) {
        out << " | "
            << text(megabytes(base + c.mode + c.suffix), "%.1f (%.1f-%.1f)");
      }
      out << " |\n";
    }
    for (const auto& [label, base] : against) {
      out << "| scanText / " << label << ", throughput";
      for (const column& c : columns) {
        out << " | "
            << text(ratio(us + c.mode + c.suffix, base + c.mode + c.suffix,
                          false),
                    "%.2f (%.2f-%.2f)");
      }
      out << " |\n";
    }
    const std::pair<const char*, const char*> held[] = {
        {"scanText", "scanText"},
        {"scanProgram", "scanProgram"},
        {"re2c", "re2c, flat"},
        {"flex", "flex -Cf, flat"}};
    for (const auto& [words, label] : held) {
      const auto found = gHeapOfResults.find(label);
      if (found == gHeapOfResults.end()) continue;
      out << "| " << words << ", heap held by the result / tokens, bytes";
      for (const column& c : columns) {
        const heapOfResult& h = found->second.at(
            c.suffix.empty() ? kMainIndent : kSparseIndent);
        std::snprintf(row, sizeof row, "%.1f",
                      static_cast<double>(h.bytes) /
                          static_cast<double>(h.tokens));
        out << " | " << row;
      }
      out << " |\n";
      if (found->second.begin()->second.tokenArrays == 0) continue;
      out << "| " << words
          << ", token arrays / tokens, line arrays / lines, bytes";
      for (const column& c : columns) {
        const heapOfResult& h = found->second.at(
            c.suffix.empty() ? kMainIndent : kSparseIndent);
        std::snprintf(row, sizeof row, "%.2f, %.2f",
                      static_cast<double>(h.tokenArrays) /
                          static_cast<double>(h.tokens),
                      static_cast<double>(h.lineArrays) /
                          static_cast<double>(h.lines));
        out << " | " << row;
      }
      out << " |\n";
    }

    const auto median = [&](const std::string& base) {
      const spread r = ratio(us + "Free", base + "Free", false);
      if (!r.known) return std::string("-");
      char number[32];
      std::snprintf(number, sizeof number, "%.2f", r.median);
      return std::string(number);
    };
    out << "\nthe line below: the main program, freeing counted, heap "
        << (gTunedHeap ? "tuned" : "as a program gets it") << "\n";
    out << "flat table: " << median("BM_FlatScanProgram") << " x scanProgram, "
        << median("BM_FlatRe2c") << " x re2c, " << median("BM_FlatFlex")
        << " x flex (medians of " << roundsOf(us + "Free") << " rounds)\n";
  }

  void librarySummary(std::ostream& out) const {
    programSummary(out, mainProgram(), "main", "");
    programSummary(out, programOf(gProgramBytes, kSparseIndent), "sparse",
                   "_Sparse");
    out << "\nscanProgram rescan of another program / fresh, time: "
        << text(ratio("BM_ScanProgramRescanOther", "BM_ScanProgram", true),
                "%.2f (%.2f-%.2f)")
        << "\n";
    std::map<std::size_t, std::vector<double>> nsPerByte;
    for (const auto& [name, rounds] : bytesPerSecond_) {
      const std::string prefix = "BM_ScanProgramBySize/";
      if (name.rfind(prefix, 0) != 0) continue;
      const auto bytes = static_cast<std::size_t>(
          std::strtoull(name.c_str() + prefix.size(), nullptr, 10));
      for (const auto& [round, rate] : rounds) {
        nsPerByte[bytes].push_back(1e9 / rate);
      }
    }
    if (!nsPerByte.empty()) {
      out << "\nscanProgram time per byte by program size:\n";
    }
    for (const auto& [bytes, ns] : nsPerByte) {
      out << "  " << bytes << " bytes: "
          << text(spreadOf(ns), "%.2f (%.2f-%.2f)") << " ns/byte\n";
    }
    markdownTable(out);
  }
  // The faster re2c build of a program and mode (by the median), which is
  // the peer; "" when re2c did not run.
  std::string fasterRe2c(const std::string& mode,
                         const std::string& suffix) const {
    const std::string plain = "BM_Re2cScanProgram" + mode + suffix;
    const std::string jumps = "BM_Re2cGotoScanProgram" + mode + suffix;
    if (!megabytes(plain).known) return "";
    return megabytes(jumps).median > megabytes(plain).median ? jumps : plain;
  }

  // The library's figures as one table, for bench/README.md: a column for
  // each program and mode.
  void markdownTable(std::ostream& out) const {
    struct column {
      std::string mode;
      std::string suffix;
    };
    const column columns[] = {
        {"", ""}, {"Rescan", ""}, {"", "_Sparse"}, {"Rescan", "_Sparse"}};
    char size[32];
    std::snprintf(size, sizeof size, "%g MB",
                  static_cast<double>(gProgramBytes) / 1e6);
    out << "\nheap " << heapWords()
        << (gCountFree ? ", freeing of fresh tables counted"
                       : ", freeing left out")
        << ":\n\n| " << size
        << " program | main, fresh | main, rescan | sparse, fresh "
           "| sparse, rescan | target |\n| --- | --- | --- | --- | --- | --- |\n";
    std::vector<std::pair<std::string, std::string>> rates;
    for (const namedScanner& s : scanners()) rates.emplace_back(s.label, s.name);
    rates.emplace_back("table-filling floor", "BM_TableFillingFloor");
    for (const auto& [label, base] : rates) {
      out << "| " << label << ", MB/s";
      for (const column& c : columns) {
        out << " | " << text(megabytes(base + c.mode + c.suffix),
                             "%.1f (%.1f-%.1f)");
      }
      out << " | |\n";
    }
    // Each ratio row gives, for a column, the two benchmarks compared;
    // "" leaves the cell empty.
    struct ratioRow {
      const char* what;
      std::string (*of)(const column&);
      std::string (*against)(const summaryReporter&, const column&);
      bool time;
      const char* target;
    };
    const auto us = [](const column& c) {
      return "BM_ScanProgram" + c.mode + c.suffix;
    };
    const ratioRow rows[] = {
        {"scanProgram / flex, throughput", us,
         [](const summaryReporter&, const column& c) {
           return "BM_FlexScanProgram" + c.mode + c.suffix;
         },
         false, ">= 1.8"},
        {"scanProgram / re2c (the faster build), throughput", us,
         [](const summaryReporter& r, const column& c) {
           return r.fasterRe2c(c.mode, c.suffix);
         },
         false, ">= 1.3"},
        {"scanProgram / floor, time", us,
         [](const summaryReporter&, const column& c) {
           return "BM_TableFillingFloor" + c.mode + c.suffix;
         },
         true, "<= 1.55"},
        {"scanProgram rescan / fresh, time", us,
         [](const summaryReporter&, const column& c) {
           return c.mode.empty() ? std::string()
                                 : "BM_ScanProgram" + c.suffix;
         },
         true, "<= 0.75"},
        {"scanProgram with spans / without, time",
         [](const column& c) { return "BM_ScanProgramSpans" + c.mode + c.suffix; },
         [](const summaryReporter&, const column& c) {
           return "BM_ScanProgram" + c.mode + c.suffix;
         },
         true, "<= 1.10"},
    };
    for (const ratioRow& row : rows) {
      out << "| " << row.what;
      for (const column& c : columns) {
        const std::string against = row.against(*this, c);
        out << " | "
            << (against.empty()
                    ? std::string()
                    : text(ratio(row.of(c), against, row.time),
                           "%.2f (%.2f-%.2f)"));
      }
      out << " | " << row.target << " |\n";
    }
    out << "| the faster re2c build";
    for (const column& c : columns) {
      const std::string faster = fasterRe2c(c.mode, c.suffix);
      out << " | "
          << (faster.empty() ? "-"
              : faster.find("Goto") != std::string::npos ? "-g"
                                                           : "plain");
    }
    out << " | |\n";
  }

  // The figures of one program; `suffix` ends its benchmarks' names.
  void programSummary(std::ostream& out, const program& p, const char* name,
                      const std::string& suffix) const {
    out << "\n"
        << name << " program: " << p.text.size() << " bytes, " << p.lines.size()
        << " lines, " << p.tokens << " tokens, " << p.unrecognised
        << " unrecognised\n";
    out << "throughput in MB/s, median (least-most) of "
        << roundsOf("BM_ScanProgram" + suffix) << " rounds:\n";
    char row[200];
    std::snprintf(row, sizeof row, "  %-22s %22s %22s\n", "", "fresh tables",
                  "rescan");
    out << row;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const namedScanner& s : scanners()) rows.emplace_back(s.label, s.name);
    rows.emplace_back("table-filling floor", "BM_TableFillingFloor");
    for (const auto& [label, base] : rows) {
      std::snprintf(row, sizeof row, "  %-22s %22s %22s\n", label.c_str(),
                    text(megabytes(base + suffix), "%.1f (%.1f-%.1f)").c_str(),
                    text(megabytes(base + "Rescan" + suffix),
                         "%.1f (%.1f-%.1f)")
                        .c_str());
      out << row;
    }

    // The faster re2c build is the peer, fresh and rescan apart.
    const auto re2c = [&](const char* mode) {
      const std::string plain = "BM_Re2cScanProgram" + std::string(mode);
      const std::string jumps = "BM_Re2cGotoScanProgram" + std::string(mode);
      return megabytes(jumps + suffix).median > megabytes(plain + suffix).median
                 ? jumps
                 : plain;
    };
    const std::string us = "BM_ScanProgram";
    const std::string flex = "BM_FlexScanProgram";
    const std::string floor = "BM_TableFillingFloor";
    struct ratioRow {
      std::string what;
      std::string of;
      std::string against;
      bool time;
      const char* target;
    };
    const std::vector<ratioRow> ratios = {
        {"scanProgram / flex, throughput, fresh", us, flex, false, ">= 1.8"},
        {"scanProgram / flex, throughput, rescan", us + "Rescan",
         flex + "Rescan", false, ">= 1.8"},
        {"scanProgram / re2c, throughput, fresh", us, re2c(""), false,
         ">= 1.3"},
        {"scanProgram / re2c, throughput, rescan", us + "Rescan",
         re2c("Rescan"), false, ">= 1.3"},
        {"scanProgram / floor, time, fresh", us, floor, true, "<= 1.55"},
        {"scanProgram / floor, time, rescan", us + "Rescan", floor + "Rescan",
         true, "<= 1.55"},
        {"scanProgram rescan / fresh, time", us + "Rescan", us, true,
         "<= 0.75"},
        {"scanProgram with spans / without, time, fresh", us + "Spans", us,
         true, "<= 1.10"},
        {"scanProgram with spans / without, time, rescan",
         us + "SpansRescan", us + "Rescan", true, "<= 1.10"},
        {"re2c / floor, time, fresh", re2c(""), floor, true, ""},
        {"flex / floor, time, fresh", flex, floor, true, ""},
    };
    out << "ratios, median (least-most) of the ratios within a round, "
        << name << " program (re2c: the faster build, "
        << (re2c("").find("Goto") != std::string::npos ? "-g" : "plain")
        << " fresh, "
        << (re2c("Rescan").find("Goto") != std::string::npos ? "-g" : "plain")
        << " rescan):\n";
    for (const ratioRow& r : ratios) {
      const spread s = ratio(r.of + suffix, r.against + suffix, r.time);
      if (!s.known) continue;
      std::snprintf(row, sizeof row, "  %-44s %22s%s%s\n", r.what.c_str(),
                    text(s, "%.2f (%.2f-%.2f)").c_str(),
                    *r.target != '\0' ? "   target " : "", r.target);
      out << row;
    }
  }

  std::size_t roundsOf(const std::string& name) const {
    const auto found = bytesPerSecond_.find(name);
    return found == bytesPerSecond_.end() ? 0 : found->second.size();
  }

  spread megabytes(const std::string& name) const {
    std::vector<double> values;
    const auto found = bytesPerSecond_.find(name);
    if (found != bytesPerSecond_.end()) {
      for (const auto& [round, rate] : found->second) values.push_back(rate / 1e6);
    }
    return spreadOf(values);
  }

  // `of` against `against` within each round that ran both: the ratio of
  // throughputs, or of times.
  spread ratio(const std::string& of, const std::string& against,
               bool time) const {
    std::vector<double> values;
    const auto a = bytesPerSecond_.find(of);
    const auto b = bytesPerSecond_.find(against);
    if (a != bytesPerSecond_.end() && b != bytesPerSecond_.end()) {
      for (const auto& [round, rate] : a->second) {
        const auto other = b->second.find(round);
        if (other == b->second.end()) continue;
        values.push_back(time ? other->second / rate : rate / other->second);
      }
    }
    return spreadOf(values);
  }

  std::map<std::string, perRound> bytesPerSecond_;
  std::vector<double> loads_;
  bool library_ = true;
  bool flat_ = true;
  int round_ = 0;
  bool contextShown_ = false;
};

// Takes --NAME=VALUE out of the arguments, a number; `fallback` (an
// environment variable's value, or nullptr) when it is not given. Returns
// false on a value that is not a number.
bool takeNumber(int& argc, char** argv, std::string_view name,
                const char* fallback, std::size_t& number) {
  const std::string flag = "--" + std::string(name) + "=";
  const char* value = fallback;
  int kept = 1;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg.substr(0, flag.size()) == flag) {
      value = argv[k] + flag.size();
    } else {
      argv[kept++] = argv[k];
    }
  }
  argc = kept;
  if (value == nullptr || *value == '\0') return true;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(value, &end, 10);
  if (*end != '\0') return false;
  number = static_cast<std::size_t>(parsed);
  return true;
}

// Takes --NAME=VALUE out of the arguments into `text`, which keeps its
// value when the flag is not given; false on an empty value.
bool takeText(int& argc, char** argv, std::string_view name,
              std::string& text) {
  const std::string flag = "--" + std::string(name) + "=";
  bool good = true;
  int kept = 1;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg.substr(0, flag.size()) == flag) {
      text = argv[k] + flag.size();
      good = !text.empty();
    } else {
      argv[kept++] = argv[k];
    }
  }
  argc = kept;
  return good;
}

// Takes --NAME out of the arguments; whether it was there.
bool takeSwitch(int& argc, char** argv, std::string_view name) {
  const std::string flag = "--" + std::string(name);
  bool found = false;
  int kept = 1;
  for (int k = 1; k < argc; ++k) {
    if (argv[k] == flag) {
      found = true;
    } else {
      argv[kept++] = argv[k];
    }
  }
  argc = kept;
  return found;
}

// The load average of the last minute (Linux's /proc/loadavg); -1 where
// there is none.
double loadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return -1;
  double load = -1;
  if (std::fscanf(file, "%lf", &load) != 1) load = -1;
  std::fclose(file);
  return load;
}

// A reproducible shuffle: the same round always gets the same order in a
// build.
class shuffler {
 public:
  explicit shuffler(std::uint64_t seed) : engine_(seed) {}

  template <typename Item>
  void shuffle(std::vector<Item>& items) {
    std::shuffle(items.begin(), items.end(), engine_);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace

int main(int argc, char** argv) {
  std::size_t rounds = 1;
  if (!takeNumber(argc, argv, "program_bytes", std::getenv("LEXER_BENCH_BYTES"),
                  gProgramBytes) ||
      !takeNumber(argc, argv, "rounds", nullptr, rounds) || rounds == 0) {
    std::cout << "bench_lexer: --program_bytes / LEXER_BENCH_BYTES must be a "
                 "number of bytes, --rounds a number above 0\n";
    return 2;
  }
  std::string part = "all";
  if (!takeText(argc, argv, "part", part) ||
      (part != "all" && part != "library" && part != "flat")) {
    std::cout << "bench_lexer: --part is all, library or flat\n";
    return 2;
  }
  const bool libraryPart = part != "flat";
  const bool flatPart = part != "library";
  gTunedHeap = !takeSwitch(argc, argv, "untuned_heap");
  gCountFree = takeSwitch(argc, argv, "count_free");
  if (gTunedHeap) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_MXFAST, 0);
  }

  // Every benchmark's name, for the rounds to run them one by one, in
  // groups: the benchmarks of one program run one after the other, so that
  // those whose ratios are taken are timed close together.
  std::vector<std::vector<std::string>> groups(1);
  const auto add = [&groups](const std::string& name, auto&&... arguments) {
    groups.back().push_back(name);
    return benchmark::RegisterBenchmark(name.c_str(), arguments...)
        ->Unit(benchmark::kMillisecond);
  };
  // The flat comparison: a group for each program.
  for (const std::size_t indent : {kMainIndent, kSparseIndent}) {
    if (!flatPart) break;
    groups.emplace_back();
    const std::string suffix = indent == kMainIndent ? "" : "_Sparse";
    for (const bool freeCounted : {false, true}) {
      const std::string mode = freeCounted ? "Free" : "";
      for (const namedFlatScanner& s : flatScanners()) {
        add(s.name + mode + suffix, benchmarkFlat, s.scan, freeCounted,
            indent);
      }
      add("BM_FlatScanProgram" + mode + suffix, benchmarkFlatScanProgram,
          freeCounted, indent);
    }
  }
  if (!libraryPart) groups.emplace_back();  // the library's, left empty
  add("BM_TokenizeLine", BM_TokenizeLine);
  add("BM_ClassifyTokens", BM_ClassifyTokens);
  add("BM_PrintLexicalInfo", BM_PrintLexicalInfo);
  for (const std::size_t indent : {kMainIndent, kSparseIndent}) {
    groups.emplace_back();
    const std::string suffix = indent == kMainIndent ? "" : "_Sparse";
    for (const namedScanner& s : scanners()) {
      add(s.name + suffix, benchmarkScanner, s.scan, false, indent);
      add(s.name + std::string("Rescan") + suffix, benchmarkScanner, s.scan,
          true, indent);
    }
    add("BM_TableFillingFloor" + suffix, tableFillingFloor, false, indent);
    add("BM_TableFillingFloorRescan" + suffix, tableFillingFloor, true,
        indent);
  }
  groups.emplace_back();
  add("BM_ScanProgramRescanOther", BM_ScanProgramRescanOther);
  // The series doubles from a sixteenth of its largest size, which is
  // 16 MB, or the program size when that is smaller.
  const std::size_t largest =
      gProgramBytes < (16u << 20) ? gProgramBytes : (16u << 20);
  for (std::size_t bytes = largest / 16; bytes <= largest && bytes > 0;
       bytes *= 2) {
    groups.back().push_back("BM_ScanProgramBySize/" + std::to_string(bytes));
    benchmark::RegisterBenchmark("BM_ScanProgramBySize", BM_ScanProgramBySize)
        ->Arg(static_cast<std::int64_t>(bytes))
        ->Unit(benchmark::kMillisecond);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The programs are made, and the peers checked, before anything is timed.
  static_cast<void>(programOf(gProgramBytes, kSparseIndent));
  if (libraryPart && !peersAgree()) return 1;
  if (flatPart) {
    if (!flatPeersAgree()) return 1;
    measureHeapOfResults();
  }

  // The user's --benchmark_filter chooses among the benchmarks as usual.
  const std::string filter = benchmark::GetBenchmarkFilter();
  const std::regex chosen(filter.empty() || filter == "all" ? "." : filter);
  for (std::vector<std::string>& group : groups) {
    std::erase_if(group, [&chosen](const std::string& name) {
      return !std::regex_search(name, chosen);
    });
  }
  if (!libraryPart) {
    // Only the flat comparison's benchmarks run.
    for (std::vector<std::string>& group : groups) {
      std::erase_if(group, [](const std::string& name) {
        return name.rfind("BM_Flat", 0) != 0;
      });
    }
  }
  summaryReporter reporter;
  reporter.setParts(libraryPart, flatPart);
  for (std::size_t round = 0; round < rounds; ++round) {
    reporter.startRound(static_cast<int>(round), loadAverage());
    shuffler order(round + 1);
    order.shuffle(groups);
    for (std::vector<std::string>& group : groups) {
      order.shuffle(group);
      for (const std::string& name : group) {
        benchmark::RunSpecifiedBenchmarks(&reporter, "^" + name + "$");
      }
    }
  }
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
