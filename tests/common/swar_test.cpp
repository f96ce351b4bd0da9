// The backward search of common/swar.h against the plain one, over every
// length around the word boundaries and the bytes that a borrow could mark
// beside a match.
#include "common/swar.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace vorlix {
namespace {

TEST(Swar, FindLastEqualIsTheLastMatch) {
  std::mt19937 random(11);
  constexpr char kNear[] = {'\n', '\x0B', '\x8A', '\x0A' + 1, '\0', '\xFF', 'x'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kNear - 1);
  for (std::size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 200; ++round) {
      std::string bytes(length, 'x');
      for (char& c : bytes) c = kNear[pick(random)];
      const std::string_view view(bytes);
      const char* found = find_last_equal(view.data(), view.data() + view.size(), '\n');
      const std::size_t want = view.rfind('\n');
      if (want == std::string_view::npos) {
        EXPECT_EQ(found, nullptr) << "length " << length << " round " << round;
      } else {
        EXPECT_EQ(found, view.data() + want) << "length " << length << " round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace vorlix
