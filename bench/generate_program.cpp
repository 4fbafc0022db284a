// SPDX-License-Identifier: MIT
// generate_program.cpp - the seeded program generator.
//
// A program is built from top-level items (a function definition, or a few
// statements), each generated whole so that every block it opens is closed.
// Items are added while they fit into the requested size; the bytes that
// are left are filled with comment lines, so the size is met exactly.
//
// The random numbers come from splitmix64 and a plain modulo, not from
// <random>, whose distributions differ between standard libraries: the same
// seed must give the same bytes everywhere.
#include "bench/generate_program.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

class randomSource {
 public:
  explicit randomSource(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A number in [0, n), n > 0.
  std::size_t below(std::size_t n) {
    return static_cast<std::size_t>(next() % static_cast<std::uint64_t>(n));
  }

  // True with a probability of perMille / 1000.
  bool chance(unsigned perMille) { return below(1000) < perMille; }

  template <typename Container>
  const auto& pick(const Container& items) {
    return items[below(items.size())];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 24> kVariables = {
    "x",     "y",      "i",     "j",    "n",     "count", "total",  "sum",
    "value", "result", "limit", "rate", "price", "width", "height", "temp",
    "flag",  "speed",  "X1",    "X2",   "a2",    "item3", "index",  "step"};

constexpr std::array<std::string_view, 8> kFunctions = {
    "compute", "average", "clampValue", "area",
    "scale2",  "maxOf",   "distance",   "update"};

constexpr std::array<std::string_view, 10> kMessages = {
    "Enter a number: ",     "The total is ",    "Value of x is ",
    "Done with the loop",   "Result = ",        "Please type the width ",
    "Limit reached, stop ", "error: bad input", "Average speed is ",
    "  indented  message  "};

constexpr std::array<std::string_view, 10> kCommentWords = {
    "compute", "the",    "running", "total", "check",
    "limit",   "before", "next",    "step",  "value"};

constexpr std::array<std::string_view, 5> kNumericalOps = {"+", "-", "*", "/",
                                                           "%"};
constexpr std::array<std::string_view, 5> kRelationalOps = {"==", "<", ">",
                                                            "<=", ">="};

// Per mille of identifiers and numbers that are replaced by an unrecognised
// token. They are somewhat under half of all tokens, so this gives about
// one unrecognised token in a hundred.
constexpr unsigned kUnrecognisedPerMille = 32;

constexpr std::size_t kMaxDepth = 3;

// Concatenates its parts. The parts of a braced list are evaluated from
// left to right, unlike the operands of a chain of "+", so the random draws
// that build them happen in the same order with every compiler.
std::string join(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += part;
  return text;
}

class programWriter {
 public:
  programWriter(std::uint64_t seed, std::size_t indent)
      : random_(seed), indent_(indent) {}

  // Lines of one top-level item, without line ends.
  std::vector<std::string> item() {
    lines_.clear();
    if (random_.chance(300)) {
      functionDefinition();
    } else {
      const std::size_t statements = 1 + random_.below(4);
      for (std::size_t k = 0; k < statements; ++k) statement(0, false);
    }
    return lines_;
  }

  // A comment line of exactly `length` bytes, length >= 2.
  std::string paddingComment(std::size_t length) {
    std::string text = "//";
    while (text.size() < length) {
      text += ' ';
      text += random_.pick(kCommentWords);
    }
    text.resize(length);
    return text;
  }

 private:
  // Spaced lines put blanks around operators and after commas; compact
  // lines leave them out, as people do both.
  bool spaced_ = true;

  std::string sep() const { return spaced_ ? " " : ""; }

  void startLine() { spaced_ = !random_.chance(250); }

  void emit(std::size_t depth, const std::string& text) {
    std::string line(indent_ * depth, ' ');
    line += text;
    if (line.size() < 40 && random_.chance(80)) {
      line += "  // ";
      line += random_.pick(kCommentWords);
      line += ' ';
      line += random_.pick(kCommentWords);
    }
    lines_.push_back(std::move(line));
  }

  std::string digits(std::size_t below) {
    return std::to_string(random_.below(below));
  }

  std::string variable() {
    std::string name(random_.pick(kVariables));
    if (random_.chance(kUnrecognisedPerMille)) {
      // "_x" is one unrecognised token; "x_1" gives "x" and "_1".
      return random_.chance(500) ? join({"_", name}) : join({name, "_1"});
    }
    return name;
  }

  std::string number() {
    if (random_.chance(kUnrecognisedPerMille)) {
      return join({digits(10), ".", digits(10), ".", digits(10)});
    }
    switch (random_.below(6)) {
      case 0: return join({digits(1000), ".", digits(100)});
      case 1: return join({"0.", std::to_string(1 + random_.below(99))});
      default: return digits(100);
    }
  }

  std::string operand(std::size_t nesting) {
    const std::size_t kind = random_.below(10);
    if (kind < 5) return variable();
    if (kind < 8 || nesting > 0) return number();
    if (kind < 9) return join({"(", expression(nesting + 1), ")"});
    return join({std::string(random_.pick(kFunctions)), "(", variable(), ",",
                 sep(), operand(nesting + 1), ")"});
  }

  std::string expression(std::size_t nesting = 0) {
    std::string text = operand(nesting);
    const std::size_t more = random_.below(nesting == 0 ? 3 : 2);
    for (std::size_t k = 0; k < more; ++k) {
      text += sep();
      text += random_.pick(kNumericalOps);
      text += sep();
      text += operand(nesting);
    }
    return text;
  }

  std::string comparison() {
    // "!=" is not an operator of the language; it falls apart into "!" and
    // "=", as it does in real typing mistakes.
    const std::string_view op = random_.chance(50)
                                    ? std::string_view("!=")
                                    : random_.pick(kRelationalOps);
    return join({variable(), sep(), std::string(op), sep(), operand(1)});
  }

  std::string condition() {
    switch (random_.below(6)) {
      case 0: return join({comparison(), sep(), "&&", sep(), comparison()});
      case 1: return join({comparison(), sep(), "||", sep(), comparison()});
      case 2: return join({"!(", comparison(), ")"});
      default: return comparison();
    }
  }

  void block(std::size_t depth, bool inFunction) {
    const std::size_t statements = 1 + random_.below(depth >= 2 ? 2 : 4);
    for (std::size_t k = 0; k < statements; ++k) {
      statement(depth, inFunction);
    }
  }

  void statement(std::size_t depth, bool inFunction) {
    startLine();
    const std::size_t kind = random_.below(100);
    if (kind < 40) {
      emit(depth, join({variable(), sep(), "=", sep(), expression(), ";"}));
    } else if (kind < 50) {
      std::string call = "display(\"";
      call += random_.pick(kMessages);
      call += "\"";
      if (random_.chance(600)) call += join({",", sep(), variable()});
      call += ");";
      emit(depth, call);
    } else if (kind < 55) {
      emit(depth, join({"read(", variable(), ");"}));
    } else if (kind < 62) {
      emit(depth, join({variable(), sep(), "=", sep(),
                        std::string(random_.pick(kFunctions)), "(", variable(),
                        ",", sep(), operand(1), ");"}));
    } else if (kind < 72) {
      std::string comment = "//";
      const std::size_t words = 2 + random_.below(5);
      for (std::size_t w = 0; w < words; ++w) {
        comment += ' ';
        comment += random_.pick(kCommentWords);
      }
      emit(depth, comment);
    } else if (kind < 86 && depth < kMaxDepth) {
      emit(depth, join({"if", sep(), "(", condition(), ")", sep(), "{"}));
      block(depth + 1, inFunction);
      if (random_.chance(600)) {
        startLine();
        emit(depth, join({"}", sep(), "else", sep(), "{"}));
        block(depth + 1, inFunction);
      }
      emit(depth, "}");
    } else if (kind < 96 && depth < kMaxDepth) {
      emit(depth, join({"while", sep(), "(", condition(), ")", sep(), "{"}));
      block(depth + 1, inFunction);
      startLine();
      emit(depth + 1, join({variable(), sep(), "=", sep(), variable(), sep(),
                            "+", sep(), "1;"}));
      emit(depth, "}");
    } else {
      emit(depth, join({variable(), sep(), "=", sep(), number(), ";"}));
    }
  }

  void functionDefinition() {
    startLine();
    std::string head = "function ";
    head += random_.pick(kFunctions);
    head += "(";
    const std::size_t parameters = random_.below(4);
    for (std::size_t k = 0; k < parameters; ++k) {
      if (k > 0) head += join({",", sep()});
      head += variable();
    }
    head += join({")", sep(), "{"});
    emit(0, head);
    block(1, true);
    startLine();
    emit(1, join({"return ", expression(), ";"}));
    emit(0, "}");
  }

  randomSource random_;
  std::size_t indent_;
  std::vector<std::string> lines_;
};

}  // namespace

std::string generateProgram(std::size_t bytes, std::uint64_t seed,
                            std::size_t indent) {
  programWriter writer(seed, indent);
  std::string text;
  text.reserve(bytes);
  for (;;) {
    const std::vector<std::string> lines = writer.item();
    std::size_t itemBytes = 0;
    for (const std::string& line : lines) itemBytes += line.size() + 1;
    if (text.size() + itemBytes > bytes) break;
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
    }
  }
  // Fill what is left with comment lines of realistic length; the last one
  // or two bytes, too few for a comment, become an empty line or a line of
  // one blank.
  std::size_t left = bytes - text.size();
  std::size_t nextLength = 10;
  while (left > 0) {
    if (left <= 2) {
      text += left == 1 ? "\n" : " \n";
      break;
    }
    const std::size_t length = left - 1 < nextLength ? left - 1 : nextLength;
    text += writer.paddingComment(length);
    text += '\n';
    left -= length + 1;
    nextLength = nextLength >= 55 ? 12 : nextLength + 7;
  }
  return text;
}

std::vector<std::string> programLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) lines.emplace_back(text, begin, end - begin);
    begin = end + 1;
  }
  return lines;
}
