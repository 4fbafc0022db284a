// SPDX-License-Identifier: MIT
// planes.cpp - which code fills the scanner's planes: SIMD instructions
// (planes_simd.cpp) where the library was built with them and the
// processor has a SIMD target better than plain emulation, else the
// standard path of scanner.h. The choice is made once, at the first scan.
#include <atomic>

#include "lexer/scanner.h"

namespace lexer_internal {

#ifdef LEXER_SIMD_PLANES
// planes_simd.cpp: the best target's planes and its name, or nullptr.
planesFunction bestSimdPlanes(const char*& target);
#endif

namespace {

std::atomic<bool> standardForced{false};

struct choice {
  planesFunction planes = nullptr;
  const char* target = "standard";
};

const choice& chosen() {
  static const choice best = [] {
    choice c;
#ifdef LEXER_SIMD_PLANES
    const char* target = nullptr;
    c.planes = bestSimdPlanes(target);
    if (c.planes != nullptr) c.target = target;
#endif
    return c;
  }();
  return best;
}

}  // namespace

planesFunction simdPlanes() {
  return standardForced.load(std::memory_order_relaxed) ? nullptr
                                                        : chosen().planes;
}

const char* planesTarget() {
  return simdPlanes() != nullptr ? chosen().target : "standard";
}

void forceStandardPlanes(bool forced) {
  standardForced.store(forced, std::memory_order_relaxed);
}

}  // namespace lexer_internal
