// vorlix-preview's frames: one for each pause that follows new bytes, and
// the GIF delays of a frame's time.
#include "frames.h"

#include <gtest/gtest.h>

namespace vorlix::preview {
namespace {

TEST(Frames, APauseAfterNothingNewAddsToTheFrameBefore) {
  Transcript t;
  t.received = std::string(30, 'x');
  t.pauses = {{10, 70}, {20, 70}, {20, 200}, {20, 150}, {30, 5}, {30, 0}};
  const std::vector<Frame> frames = frames_of(t);
  ASSERT_EQ(frames.size(), 3U);
  EXPECT_EQ(frames[0].received, 10U);
  EXPECT_EQ(frames[0].ms, 70U);
  EXPECT_EQ(frames[1].received, 20U);
  EXPECT_EQ(frames[1].ms, 420U);
  EXPECT_EQ(frames[2].received, 30U);
  EXPECT_EQ(frames[2].ms, 5U);

  // The longest frame the door can make stays whole.
  Transcript many;
  many.pauses.assign(20000, {0, 65535});
  ASSERT_EQ(frames_of(many).size(), 1U);
  EXPECT_EQ(frames_of(many)[0].ms, 20000ULL * 65535);
}

TEST(Frames, ARunWithoutPausesIsOneBlankFrame) {
  Transcript t;
  t.received = "\x1b[2J\x1b[0m";
  const std::vector<Frame> frames = frames_of(t);
  ASSERT_EQ(frames.size(), 1U);
  EXPECT_EQ(frames[0].received, 0U);
  EXPECT_EQ(frames[0].ms, 0U);
}

TEST(Frames, TheScreenShowsTheBytesReceivedUntilThen) {
  Transcript t;
  t.received = "\x1b[2;3Hhi\x1b[1;33;44m!";
  const auto blank = screen_after(t, 0);
  ASSERT_EQ(blank.size(), 2U * 80 * 25);
  EXPECT_EQ(blank[2 * (80 + 2)], ' ');
  const auto hi = screen_after(t, 9);
  EXPECT_EQ(hi[2 * (80 + 2)], 'h');
  EXPECT_EQ(hi[2 * (80 + 4)], ' ');
  const auto all = screen_after(t, 1000);  // more than there is: all of it
  EXPECT_EQ(all[2 * (80 + 4)], '!');
  EXPECT_EQ(all[2 * (80 + 4) + 1], 0x1E);
}

TEST(GifDelays, RoundedAtLeastTwoAndSplitWhenTooLong) {
  struct Case {
    std::uint64_t ms;
    std::vector<std::uint16_t> cs;
  };
  const Case cases[] = {
      {0, {2}},
      {14, {2}},
      {15, {2}},
      {24, {2}},
      {25, {3}},
      {70, {7}},
      {1234, {123}},
      {1235, {124}},
      {65535, {6554}},
      {655350, {65535}},
      {655354, {65535}},
      {655355, {65533, 3}},
      {655400, {65535, 5}},
      {1310700, {65535, 65535}},
  };
  for (const Case& c : cases) EXPECT_EQ(gif_delays(c.ms), c.cs) << c.ms;
}

}  // namespace
}  // namespace vorlix::preview
