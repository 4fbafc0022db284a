// SPDX-License-Identifier: MIT
// bench_lexer.cpp - throughput of the lexer library on a generated program.
//
// Every benchmark reports bytes/s (program bytes, line ends included) and
// tokens/s. There are two generated programs: the main one (indented by 2
// blanks, 5.7 M tokens in 20 MB) and a sparser one (indented by 5, 5.0 M
// tokens in 20 MB, the benchmarks named ..._Sparse); scanProgram, its
// peers and the floor run on both. The programs are 20 MB unless the flag
// --program_bytes=N or the environment variable LEXER_BENCH_BYTES says
// otherwise; a smoke run uses a small one. std::cout writes into a discarding
// buffer while a benchmark runs, so the notices of unrecognised tokens and the
// report cost their formatting but no I/O.
//
// After the runs a summary gives the median throughput of scanProgram, the
// re2c and flex peers and the table-filling floor, into fresh tables and
// as rescans, the ratios that the targets are stated in, and scanProgram's
// time per byte for a series of program sizes.
//
// The benchmarks run on a warm heap: malloc is told to keep the memory it
// is given back (no trimming, no separate mappings for blocks below 32 MB)
// and every scan runs once untimed before it is timed. Otherwise a scan
// that happens to get fresh pages from the kernel pays its page faults and
// runs up to twice as long as one that reuses freed memory, and the figures
// depend on which benchmark ran before. Freed small blocks are merged at
// once (no fast bins), so that freeing the tables of the previous iteration
// is done where it happens, outside the timed region, and not in the first
// large allocation of the next scan. The cost of fresh memory is in the
// whole program's figures of run.sh instead.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/discarding_buffer.h"
#include "bench/generate_program.h"
#include "lexer/lexer.h"
#ifdef LEXER_BENCH_HAVE_FLEX
#include "bench/flex_scanner.h"
#endif
#ifdef LEXER_BENCH_HAVE_RE2C
#include "bench/re2c_scanner.h"
#endif

namespace {

constexpr std::uint64_t kSeed = 1;
constexpr std::size_t kDefaultProgramBytes = 20'000'000;

struct program {
  std::string text;
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> tokenTable;
  std::vector<std::vector<tokenCategory>> categoryTable;
  std::size_t tokens = 0;
  std::size_t unrecognised = 0;
};

std::size_t gProgramBytes = kDefaultProgramBytes;

constexpr std::size_t kMainIndent = 2;
constexpr std::size_t kSparseIndent = 5;

// Programs are generated and scanned once per size and indentation and
// kept for all runs.
const program& programOfSize(std::size_t bytes,
                             std::size_t indent = kMainIndent) {
  static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<program>>
      programs;
  std::unique_ptr<program>& entry = programs[{bytes, indent}];
  if (!entry) {
    entry = std::make_unique<program>();
    entry->text = generateProgram(bytes, kSeed, indent);
    entry->lines = programLines(entry->text);
    const discardedCout quiet;
    scanProgram(entry->lines, entry->tokenTable, entry->categoryTable);
    for (const std::vector<tokenCategory>& categories : entry->categoryTable) {
      entry->tokens += categories.size();
      for (const tokenCategory category : categories) {
        if (category == UNKNOWN) ++entry->unrecognised;
      }
    }
  }
  return *entry;
}

const program& mainProgram() { return programOfSize(gProgramBytes); }

void setThroughput(benchmark::State& state, const program& p) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(p.text.size()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(p.tokens),
                         benchmark::Counter::kIsIterationInvariantRate);
}

// Frees the tables of the previous iteration outside the timed region, so
// that each timed scan fills empty tables, as the console program's does.
void dropTables(benchmark::State& state,
                std::vector<std::vector<std::string>>& tokenTable,
                std::vector<std::vector<tokenCategory>>& categoryTable) {
  if (tokenTable.empty() && categoryTable.empty()) return;
  state.PauseTiming();
  std::vector<std::vector<std::string>>().swap(tokenTable);
  std::vector<std::vector<tokenCategory>>().swap(categoryTable);
  state.ResumeTiming();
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
    for (const std::vector<std::string>& tokenVect : p.tokenTable) {
      classifyTokens(tokenVect, categoryVect);
      benchmark::DoNotOptimize(categoryVect.data());
    }
  }
  setThroughput(state, p);
  state.counters["unrecognised"] = static_cast<double>(p.unrecognised);
}

using scanner = void (*)(const std::vector<std::string>&,
                         std::vector<std::vector<std::string>>&,
                         std::vector<std::vector<tokenCategory>>&);

// Times `scan` filling the tables from the program lines, after one untimed
// warm-up scan. Fresh: each timed scan fills empty tables, as the console
// program's first scan does; the tables of the previous scan are freed
// outside the timed region. Rescan: each timed scan fills the tables that
// the previous scan of the same program left, which it must empty or reuse.
// Leaves the tables of the last scan in the tables.
void timeScans(benchmark::State& state, const program& p, scanner scan,
               bool rescan, std::vector<std::vector<std::string>>& tokenTable,
               std::vector<std::vector<tokenCategory>>& categoryTable) {
  const discardedCout quiet;
  scan(p.lines, tokenTable, categoryTable);  // warm-up
  for (auto _ : state) {
    if (!rescan) dropTables(state, tokenTable, categoryTable);
    scan(p.lines, tokenTable, categoryTable);
    benchmark::DoNotOptimize(tokenTable.data());
    benchmark::DoNotOptimize(categoryTable.data());
  }
}

// One scanner, fresh or as a rescan, on the main program. For a peer the
// counter tokens_vs_ours shows how far its token count is from the
// library's; its rules differ from the library's in corner cases.
void benchmarkScanner(benchmark::State& state, scanner scan, bool rescan,
                      std::size_t indent) {
  const program& p = programOfSize(gProgramBytes, indent);
  std::vector<std::vector<std::string>> tokenTable;
  std::vector<std::vector<tokenCategory>> categoryTable;
  timeScans(state, p, scan, rescan, tokenTable, categoryTable);
  std::size_t tokens = 0;
  for (const std::vector<tokenCategory>& categories : categoryTable) {
    tokens += categories.size();
  }
  setThroughput(state, p);
  if (scan != scanProgram) {
    state.counters["tokens_vs_ours"] =
        static_cast<double>(tokens) / static_cast<double>(p.tokens);
  }
}

void BM_PrintLexicalInfo(benchmark::State& state) {
  const program& p = mainProgram();
  std::size_t reportBytes = 0;
  {
    const discardedCout quiet;
    for (auto _ : state) printLexicalInfo(p.tokenTable, p.categoryTable);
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
  const program& p = programOfSize(gProgramBytes, indent);
  std::vector<std::vector<std::string>> tokenTable;
  std::vector<std::vector<tokenCategory>> categoryTable;
  for (auto _ : state) {
    if (rescan && !tokenTable.empty()) {
      for (std::size_t i = 0; i < p.lines.size(); ++i) {
        tokenTable[i] = p.tokenTable[i];
        categoryTable[i] = p.categoryTable[i];
      }
    } else {
      dropTables(state, tokenTable, categoryTable);
      tokenTable.reserve(p.lines.size());
      categoryTable.reserve(p.lines.size());
      for (std::size_t i = 0; i < p.lines.size(); ++i) {
        tokenTable.emplace_back(p.tokenTable[i]);
        categoryTable.emplace_back(p.categoryTable[i]);
      }
    }
    benchmark::DoNotOptimize(tokenTable.data());
    benchmark::DoNotOptimize(categoryTable.data());
  }
  setThroughput(state, p);
}

// scanProgram into the tables of another program of the same size, as an
// edited program is scanned into the tables of its earlier version: the
// iterations alternate between the main program and a second one of
// another seed, each scan filling the tables that the other left.
void BM_ScanProgramRescanOther(benchmark::State& state) {
  const program& p = mainProgram();
  static const std::vector<std::string> other =
      programLines(generateProgram(gProgramBytes, kSeed + 1));
  std::vector<std::vector<std::string>> tokenTable;
  std::vector<std::vector<tokenCategory>> categoryTable;
  const discardedCout quiet;
  scanProgram(other, tokenTable, categoryTable);  // warm-up
  bool main = true;
  for (auto _ : state) {
    scanProgram(main ? p.lines : other, tokenTable, categoryTable);
    main = !main;
    benchmark::DoNotOptimize(tokenTable.data());
    benchmark::DoNotOptimize(categoryTable.data());
  }
  setThroughput(state, p);
}

// scanProgram on a program of state.range(0) bytes, for the time per byte.
void BM_ScanProgramBySize(benchmark::State& state) {
  const program& p = programOfSize(static_cast<std::size_t>(state.range(0)));
  std::vector<std::vector<std::string>> tokenTable;
  std::vector<std::vector<tokenCategory>> categoryTable;
  timeScans(state, p, scanProgram, false, tokenTable, categoryTable);
  setThroughput(state, p);
}

// Shows the runs as the console reporter does and keeps what the summary
// needs: the throughput of every run of each benchmark and the time per
// byte of each size of the series.
class summaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: this reporter replaces the one that the
  // --benchmark_color flag would set up.
  summaryReporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      bytesPerSecond_[name].push_back(rate->second.value);
      if (name == "BM_ScanProgramBySize") {
        const double seconds =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        const double bytes = std::strtod(run.run_name.args.c_str(), nullptr);
        double& nsPerByte = nsPerByte_[static_cast<std::size_t>(bytes)];
        const double measured = seconds * 1e9 / bytes;
        if (nsPerByte == 0.0 || measured < nsPerByte) nsPerByte = measured;
      }
    }
  }

  void printSummary() const {
    std::ostream& out = GetOutputStream();
    programSummary(out, mainProgram(), "main", "");
    programSummary(out, programOfSize(gProgramBytes, kSparseIndent), "sparse",
                   "_Sparse");
    ratioLine(out, "scanProgram rescan of another program / fresh, time",
              "BM_ScanProgramRescanOther", "BM_ScanProgram", true, "");
    if (!nsPerByte_.empty()) {
      out << "\nscanProgram time per byte by program size:\n";
      for (const auto& [bytes, ns] : nsPerByte_) {
        out << "  " << bytes << " bytes: " << ns << " ns/byte\n";
      }
    }
    out.flush();
  }

 private:
  // The table and ratios of one program; `suffix` ends its benchmarks'
  // names.
  void programSummary(std::ostream& out, const program& p, const char* name,
                      const std::string& suffix) const {
    out << "\n"
        << name << " program: " << p.text.size() << " bytes, " << p.lines.size()
        << " lines, " << p.tokens << " tokens, " << p.unrecognised
        << " unrecognised (1 in "
        << (p.unrecognised == 0 ? 0 : p.tokens / p.unrecognised) << ")\n";
    out << "throughput in MB/s, median (best) of the runs:\n";
    char row[160];
    std::snprintf(row, sizeof row, "  %-22s %20s %20s\n", "", "fresh tables",
                  "rescan");
    out << row;
    const char* const names[][3] = {
        {"scanProgram", "BM_ScanProgram", "BM_ScanProgramRescan"},
        {"re2c scanner", "BM_Re2cScanProgram", "BM_Re2cScanProgramRescan"},
        {"flex scanner", "BM_FlexScanProgram", "BM_FlexScanProgramRescan"},
        {"table-filling floor", "BM_TableFillingFloor",
         "BM_TableFillingFloorRescan"}};
    for (const auto& names3 : names) {
      std::snprintf(row, sizeof row, "  %-22s %20s %20s\n", names3[0],
                    rateText(names3[1] + suffix).c_str(),
                    rateText(names3[2] + suffix).c_str());
      out << row;
    }
    const auto n = [&suffix](const char* base) { return base + suffix; };
    out << "ratios of the medians (" << name << " program):\n";
    ratioLine(out, "scanProgram / flex, throughput, fresh", n("BM_ScanProgram"),
              n("BM_FlexScanProgram"), false, ">= 3");
    ratioLine(out, "scanProgram / flex, throughput, rescan",
              n("BM_ScanProgramRescan"), n("BM_FlexScanProgramRescan"), false,
              ">= 3");
    ratioLine(out, "scanProgram / re2c, throughput, fresh", n("BM_ScanProgram"),
              n("BM_Re2cScanProgram"), false, ">= 2.4");
    ratioLine(out, "scanProgram / re2c, throughput, rescan",
              n("BM_ScanProgramRescan"), n("BM_Re2cScanProgramRescan"), false,
              ">= 2.4");
    ratioLine(out, "scanProgram / floor, time, fresh", n("BM_ScanProgram"),
              n("BM_TableFillingFloor"), true, "<= 1.7");
    ratioLine(out, "scanProgram / floor, time, rescan",
              n("BM_ScanProgramRescan"), n("BM_TableFillingFloorRescan"), true,
              "<= 1.7");
    ratioLine(out, "re2c / floor, time, fresh", n("BM_Re2cScanProgram"),
              n("BM_TableFillingFloor"), true, "");
    ratioLine(out, "flex / floor, time, fresh", n("BM_FlexScanProgram"),
              n("BM_TableFillingFloor"), true, "");
    ratioLine(out, "scanProgram rescan / fresh, time",
              n("BM_ScanProgramRescan"), n("BM_ScanProgram"), true, "<= 0.72");
  }

  // The median of a benchmark's runs, or 0 when it did not run.
  double median(const std::string& name) const {
    const auto found = bytesPerSecond_.find(name);
    if (found == bytesPerSecond_.end() || found->second.empty()) return 0.0;
    std::vector<double> rates = found->second;
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    return n % 2 == 1 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
  }

  double best(const std::string& name) const {
    const auto found = bytesPerSecond_.find(name);
    if (found == bytesPerSecond_.end() || found->second.empty()) return 0.0;
    return *std::max_element(found->second.begin(), found->second.end());
  }

  std::string rateText(const std::string& name) const {
    if (median(name) == 0.0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f (%.1f)", median(name) / 1e6,
                  best(name) / 1e6);
    return text;
  }

  // `of` against `against`: the ratio of throughputs, or of times.
  void ratioLine(std::ostream& out, const char* what, const std::string& of,
                 const std::string& against, bool time,
                 const char* target) const {
    const double a = median(of);
    const double b = median(against);
    if (a == 0.0 || b == 0.0) return;
    char row[160];
    std::snprintf(row, sizeof row, "  %-52s %6.3f%s%s\n", what,
                  time ? b / a : a / b, *target != '\0' ? "   target " : "",
                  target);
    out << row;
  }

  std::map<std::string, std::vector<double>> bytesPerSecond_;
  std::map<std::size_t, double> nsPerByte_;
};

// Takes --program_bytes=N out of the arguments; LEXER_BENCH_BYTES is the
// fallback. Returns false on a value that is not a number.
bool takeProgramBytes(int& argc, char** argv) {
  constexpr std::string_view kFlag = "--program_bytes=";
  const char* value = std::getenv("LEXER_BENCH_BYTES");
  int kept = 1;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg.substr(0, kFlag.size()) == kFlag) {
      value = argv[k] + kFlag.size();
    } else {
      argv[kept++] = argv[k];
    }
  }
  argc = kept;
  if (value == nullptr || *value == '\0') return true;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(value, &end, 10);
  if (*end != '\0') return false;
  gProgramBytes = static_cast<std::size_t>(bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!takeProgramBytes(argc, argv)) {
    std::cout << "bench_lexer: --program_bytes / LEXER_BENCH_BYTES must be a "
                 "number of bytes\n";
    return 2;
  }
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_MXFAST, 0);

  const auto add = [](const char* name, void (*function)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond);
  };
  add("BM_TokenizeLine", BM_TokenizeLine);
  add("BM_ClassifyTokens", BM_ClassifyTokens);
  add("BM_PrintLexicalInfo", BM_PrintLexicalInfo);
  for (const std::size_t indent : {kMainIndent, kSparseIndent}) {
    const std::string suffix = indent == kMainIndent ? "" : "_Sparse";
    const auto addScanner = [&suffix, indent](const char* name, scanner scan,
                                              bool rescan) {
      benchmark::RegisterBenchmark((name + suffix).c_str(), benchmarkScanner,
                                   scan, rescan, indent)
          ->Unit(benchmark::kMillisecond);
    };
    addScanner("BM_ScanProgram", scanProgram, false);
    addScanner("BM_ScanProgramRescan", scanProgram, true);
#ifdef LEXER_BENCH_HAVE_RE2C
    addScanner("BM_Re2cScanProgram", re2cScanProgram, false);
    addScanner("BM_Re2cScanProgramRescan", re2cScanProgram, true);
#endif
#ifdef LEXER_BENCH_HAVE_FLEX
    addScanner("BM_FlexScanProgram", flexScanProgram, false);
    addScanner("BM_FlexScanProgramRescan", flexScanProgram, true);
#endif
    benchmark::RegisterBenchmark(("BM_TableFillingFloor" + suffix).c_str(),
                                 tableFillingFloor, false, indent)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("BM_TableFillingFloorRescan" + suffix).c_str(), tableFillingFloor,
        true, indent)
        ->Unit(benchmark::kMillisecond);
  }
  add("BM_ScanProgramRescanOther", BM_ScanProgramRescanOther);
  // The series doubles from a sixteenth of its largest size, which is
  // 16 MB, or the program size when that is smaller.
  const std::size_t largest =
      gProgramBytes < (16u << 20) ? gProgramBytes : (16u << 20);
  auto* series = add("BM_ScanProgramBySize", BM_ScanProgramBySize);
  for (std::size_t bytes = largest / 16; bytes <= largest && bytes > 0;
       bytes *= 2) {
    series->Arg(static_cast<std::int64_t>(bytes));
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  summaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
