// SPDX-License-Identifier: MIT
#include "lsp/scratch/span_shim.h"

#include <cstring>

namespace {
// Finds where each token of a line stands by spacing the tokens apart in a copy and cutting that
// at blanks. spansOf keeps, for every character of the copy, its index in the line or -1 if it was
// inserted, and maps each piece back through it. scanProgram adds these spans to the tokens and
// categories of its three-argument overload; they match up only while both split lines alike.
bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool alnumPoint(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
}
std::vector<tokenSpan> spansOf(const std::string& lineIn) {
  const char* line = lineIn.c_str();
  const std::size_t n = std::strlen(line);
  std::string st(line, n);
  for (char& c : st) if (white(c)) c = ' ';
  std::string buf;
  std::vector<long> src;
  auto put = [&](char c, long s) { buf += c; src.push_back(s); };
  std::size_t i = 0;
  while (i < n) {
    const char c = st[i];
    const char next = i + 1 < n ? st[i + 1] : '\0';
    // Quoted text is copied with its blanks; a missing closing quote is added with index -1, so it
    // does not lengthen the span.
    if (c == '"') {
      put('"', static_cast<long>(i));
      ++i;
      while (i < n && st[i] != '"') { put(st[i], static_cast<long>(i)); ++i; }
      if (i < n) { put('"', static_cast<long>(i)); ++i; continue; }
      put('"', -1);
      break;
    }
    bool sep = false;
    // For example, x=10; becomes "x = 10 ; " and yields the spans {0,1}, {1,1}, {2,2} and {4,1}.
    if (alnumPoint(c)) sep = !alnumPoint(next);
    else if (c == '=') sep = next != '=';
    else if (std::strchr(",:;+-*%!(){}", c) && c != '\0') sep = true;
    else if (c == '/') sep = next != '/';
    else if (c == '>' || c == '<') sep = next != '=';
    else if (c == '&') sep = next != '&';
    else if (c == '|') sep = next != '|';
    if (c == ' ') {
      if (next != ' ') put(' ', static_cast<long>(i));
    } else {
      put(c, static_cast<long>(i));
      if (sep && next != ' ') put(' ', -1);
    }
    ++i;
  }
  std::vector<tokenSpan> spans;
  std::size_t j = 0;
  while (j < buf.size() && buf[j] == ' ') ++j;
  while (j < buf.size()) {
    std::size_t end;
    if (buf[j] == '"') {
      const std::size_t q = buf.find('"', j + 1);
      end = q == std::string::npos ? buf.size() : q + 1;
    } else {
      const std::size_t s = buf.find(' ', j);
      end = s == std::string::npos ? buf.size() : s;
    }
    long first = -1, last = -1;
    for (std::size_t k = j; k < end; ++k)
      if (src[k] >= 0) { if (first < 0) first = src[k]; last = src[k]; }
    // For #"a and one blank, the added quote ends up a piece of its own with no source index, and
    // gets {4,0}, the line's end.
    if (first < 0) spans.push_back({n, 0});
    else spans.push_back({static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1)});
    j = end;
    while (j < buf.size() && buf[j] == ' ') ++j;
  }
  return spans;
}
}  // namespace

void scanProgram(const std::vector<std::string>& linesOfStatements,
                 std::vector<std::vector<std::string>>& vectOfTokenVects,
                 std::vector<std::vector<tokenCategory>>& vectOfCategoryVects,
                 std::vector<std::vector<tokenSpan>>& vectOfSpanVects) {
  scanProgram(linesOfStatements, vectOfTokenVects, vectOfCategoryVects);
  vectOfSpanVects.clear();
  for (const std::string& line : linesOfStatements) vectOfSpanVects.push_back(spansOf(line));
}

// line must not be null, as a std::string is made from it.
std::vector<tokenSpan> reference::spans(const char* line) { return spansOf(line); }
