// SPDX-License-Identifier: MIT
// flat_table_fuzzer.cpp - a text of arbitrary bytes through scanText, by
// the line-end rule that its first byte picks, from a copy at the very end
// of a heap block of its size: every line's starts, lengths, categories and
// token texts, notices and report blocks against the reference lexer and
// the four-argument scanProgram, into a fresh table and into one that held
// the text before; a reason for every unrecognised token and none for the
// others. Where the library takes SIMD planes, the table by the standard
// planes must be the same, array for array.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lexer/lexer.h"
#include "lexer/scanner.h"
#include "tests/support/flat_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const lineEndRule rule = (data[0] & 1) != 0 ? ANY_LINE_END : LINE_FEED_ENDS;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  static flatTokenTable reused;
  for (flatTokenTable* table : {&reused, static_cast<flatTokenTable*>(nullptr)}) {
    flatTokenTable fresh;
    flatTokenTable& into = table != nullptr ? *table : fresh;
    const std::string why = flatCheck::scanAndCheck(text, rule, into);
    if (!why.empty()) std::printf("%s\n", why.c_str());
    FUZZ_CHECK(why.empty());
    const flatCheck::exactCopy copy(text);
    for (std::size_t k = 0; k < into.tokenCount(); ++k) {
      const std::string reason =
          unrecognisedReason(tokenText(copy.data(), into, k));
      FUZZ_CHECK(reason.empty() == (into.category(k) != UNKNOWN));
    }
  }
#ifdef LEXER_FUZZ_BOTH_PLANES
  if (std::string_view(lexer_internal::planesTarget()) != "standard") {
    const flatCheck::exactCopy copy(text);
    flatTokenTable bySimd, byStandard;
    FUZZ_CHECK(scanText(copy.data(), text.size(), rule, bySimd));
    lexer_internal::forceStandardPlanes(true);
    FUZZ_CHECK(scanText(copy.data(), text.size(), rule, byStandard));
    lexer_internal::forceStandardPlanes(false);
    const std::string why = flatCheck::tableDifference(bySimd, byStandard);
    if (!why.empty()) std::printf("by the standard planes: %s\n", why.c_str());
    FUZZ_CHECK(why.empty());
  }
#endif
  return 0;
}
