// SPDX-License-Identifier: MIT
// generate_program.h - seeded generator of realistic programs in the
// statement language, for the benchmarks.
#ifndef LEXER_BENCH_GENERATE_PROGRAM_H
#define LEXER_BENCH_GENERATE_PROGRAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Returns a program of exactly `bytes` bytes: lines ended by a line feed,
// indented by `indent` blanks per block level, mostly 10 to 60 bytes long. It
// holds assignments, if/else with relational and logical conditions, while
// loops, function definitions with parameters and return, display and read
// calls with string literals holding blanks, // comments and numbers with
// points; about one token in a hundred is unrecognised ("_x", "1.2.3",
// "x_1" and the like). The same seed always gives the same bytes, on every
// platform: the generator uses its own random number engine and
// distributions.
// `indent` is the number of blanks per block level: 2 gives the
// benchmark's main program (20 MB: 0.94 M lines, 5.7 M tokens), 5 its
// second, sparser one (20 MB: 0.82 M lines, 5.0 M tokens).
std::string generateProgram(std::size_t bytes, std::uint64_t seed,
                            std::size_t indent = 2);

// Splits a program text into program lines as the console program keeps
// them: without line ends and without the empty lines.
std::vector<std::string> programLines(const std::string& text);

#endif  // LEXER_BENCH_GENERATE_PROGRAM_H
