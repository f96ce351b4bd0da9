// NumberedName against snprintf of the same pattern: the names the door
// looks up must not change by a byte.
#include "rules/numbered_name.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "rules/config_layout.h"

namespace vorlix::rules {
namespace {

static_assert(NumberedName("FGCOLOR_%d", 12).view() == "FGCOLOR_12");

TEST(NumberedName, GivesWhatSnprintfGives) {
  const std::string long_pattern = std::string(40, 'K') + "%d";
  for (const char* pattern : {config::kStringSectionFormat, config::kForegroundKeyFormat,
                              config::kBackgroundKeyFormat, "%d", long_pattern.c_str()}) {
    for (const int n : {0, 1, 9, 10, 99, 100, 32767, -1, -10, -32768, INT_MAX, INT_MIN}) {
      SCOPED_TRACE(std::string(pattern) + " " + std::to_string(n));
      char expected[NumberedName::kMostBytes];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      std::snprintf(expected, sizeof expected, pattern, n);
#pragma GCC diagnostic pop
      EXPECT_STREQ(NumberedName(pattern, n).c_str(), expected);
      EXPECT_EQ(NumberedName(pattern, n).view(), expected);
    }
  }
}

}  // namespace
}  // namespace vorlix::rules
