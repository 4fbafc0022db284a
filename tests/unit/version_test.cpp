// SPDX-License-Identifier: MIT
// version_test.cpp - the version macros of lexer.h agree with each other.
#include <gtest/gtest.h>

#include <string>

#include "lexer/lexer.h"

namespace {

TEST(Version, TextAndNumberAreMadeOfTheThreeParts) {
  const std::string parts = std::to_string(LEXER_VERSION_MAJOR) + "." +
                            std::to_string(LEXER_VERSION_MINOR) + "." +
                            std::to_string(LEXER_VERSION_PATCH);
  EXPECT_EQ(std::string(LEXER_VERSION_STRING), parts);
  // Minor and patch take two decimal digits each: 1.2.3 gives 10203.
  EXPECT_EQ(LEXER_VERSION, LEXER_VERSION_MAJOR * 10000 +
                               LEXER_VERSION_MINOR * 100 + LEXER_VERSION_PATCH);
  // Checked at compile time; sizeof counts the closing NUL, so the shortest text of three
  // one-digit numbers takes 6 bytes.
  static_assert(sizeof(LEXER_VERSION_STRING) >= sizeof("1.2.3"),
                "the version text is a string literal of three numbers");
}

}  // namespace
