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

static_assert(NumberedName("STRING_%d", 12).view() == "STRING_12");
static_assert(NumberedName(config::kForeground.name, 3).view() == "FGCOLOR_3");

TEST(NumberedName, GivesWhatSnprintfGives) {
  const std::string long_pattern = std::string(40, 'K') + "%d";
  // The section's pattern, the steps' key prefixes (a name and the
  // number after it), and edges.
  const std::string foreground = std::string(config::kForeground.name) + "%d";
  const std::string background = std::string(config::kBackground.name) + "%d";
  for (const std::string& pattern : {std::string(config::kStringSectionFormat), foreground,
                                     background, std::string("%d"), long_pattern}) {
    for (const int n : {0, 1, 9, 10, 99, 100, 32767, -1, -10, -32768, INT_MAX, INT_MIN}) {
      SCOPED_TRACE(pattern + " " + std::to_string(n));
      char expected[NumberedName::kMostBytes];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      std::snprintf(expected, sizeof expected, pattern.c_str(), n);
#pragma GCC diagnostic pop
      EXPECT_STREQ(NumberedName(pattern, n).c_str(), expected);
      EXPECT_EQ(NumberedName(pattern, n).view(), expected);
      // A prefix without "%d" is taken whole, the number after it.
      if (pattern.ends_with("%d") && pattern.size() > 2) {
        EXPECT_STREQ(NumberedName(pattern.substr(0, pattern.size() - 2), n).c_str(), expected);
      }
    }
  }
}

}  // namespace
}  // namespace vorlix::rules
