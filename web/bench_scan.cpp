// SPDX-License-Identifier: MIT
// bench_scan.cpp - times scanProgram on the benchmarks' generated program,
// the same source for a native build and a WebAssembly one, so that the two
// can be set side by side (bench/../web/bench_scan.sh runs both).
//
//   bench_scan [BYTES [RUNS]]
//
// BYTES is the program's size (20,000,000 unless given), RUNS the number of
// timed scans (9 unless given). Every scan fills fresh tables; one untimed
// scan comes first. The notices of unrecognised tokens are written into a
// buffer that drops them. Prints the median, the fastest and the slowest
// scan, and the median's throughput.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/discarding_buffer.h"
#include "bench/generate_program.h"
#include "lexer/lexer.h"

namespace {

// One scanProgram into fresh tables, in seconds; the tables are freed
// after the clock has stopped.
double timedScan(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> tokenTable;
  std::vector<std::vector<tokenCategory>> categoryTable;
  const auto start = std::chrono::steady_clock::now();
  {
    const discardedCout quiet;
    scanProgram(lines, tokenTable, categoryTable);
  }
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t bytes =
      argc > 1 ? static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10))
               : 20'000'000;
  const std::size_t runs =
      argc > 2 ? static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10))
               : 9;
  if (bytes == 0 || runs == 0) {
    std::cout << "usage: bench_scan [BYTES [RUNS]]\n";
    return 2;
  }
  const std::vector<std::string> lines =
      programLines(generateProgram(bytes, 1));

  timedScan(lines);
  std::vector<double> seconds;
  for (std::size_t run = 0; run < runs; ++run) {
    seconds.push_back(timedScan(lines));
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  std::cout << "scanProgram on " << bytes << " bytes, " << lines.size()
            << " lines: median " << median * 1e3 << " ms (fastest "
            << seconds.front() * 1e3 << ", slowest " << seconds.back() * 1e3
            << ") over " << runs << " runs, "
            << static_cast<double>(bytes) / median / 1e6 << " MB/s\n";
  return 0;
}
