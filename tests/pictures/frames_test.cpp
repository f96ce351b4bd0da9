// vorlix-preview's frames: one for each pause that follows new bytes, and
// the GIF delays of a frame's time.
#include "frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "picture/gif_animation.h"
#include "picture/glyphs.h"
#include "picture/raster.h"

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

// A step as the door writes it: foreground, background, cursor,
// background, the string, the hidden cursor; then the pause.
void add_step(Transcript& t, std::string_view fg, std::string_view bg, int x, int y,
              std::string_view text, std::uint16_t ms) {
  std::array<char, 24> cursor{};
  const int n = std::snprintf(cursor.data(), cursor.size(), "\x1b[%d;%dH", y, x);
  t.received.append(fg).append(bg).append(cursor.data(), static_cast<std::size_t>(n));
  t.received.append(bg).append(text).append("\x1b[30m  \x1b[D");
  t.pauses.push_back({t.received.size(), ms});
}

// Runs as the door sends them, and cuts no run of the door makes (a pause
// inside a sequence or a text, pauses that go back): every frame's screen
// from the one renderer fed step by step is the screen rendered afresh,
// and so the animation is the one made from screens rendered afresh.
TEST(Frames, ScreensFedStepByStepAreThoseRenderedAfresh) {
  Transcript glow;
  glow.received = "\x1b[2J";
  for (int s = 0; s < 30; ++s)
    for (const char* fg : {"\x1b[0;34m", "\x1b[1;34m", "\x1b[1;36m", "\x1b[1;37m"})
      add_step(glow, fg, s % 2 == 0 ? "\x1b[40m" : "\x1b[44m", 1 + (s * 7) % 70, 1 + s % 25,
               "string " + std::to_string(s), 70);

  Transcript scrolls;  // off the bottom right corner: the screen scrolls
  for (int s = 0; s < 40; ++s)
    add_step(scrolls, "\x1b[1;33m", "\x1b[41m", 60, 25,
             "a string too long for the last row " + std::to_string(s), 30);

  Transcript cuts;
  cuts.received = "ab\x1b[1;3Hcd\x1b[5;44mef\x1b[2J\x1b[10;10Hgh\r\nij\x1b[31";
  for (std::size_t at : {0, 0, 3, 5, 4, 9, 13, 14, 20, 21, 26, 30, 28, 40, 45, 47, 100})
    cuts.pauses.push_back({at, 10});

  for (const Transcript* t : {&glow, &scrolls, &cuts}) {
    Screens screens(*t);
    for (const Frame& frame : frames_of(*t)) {
      const auto cells = screens.after(frame.received);
      ASSERT_EQ(std::vector<std::uint8_t>(cells.begin(), cells.end()),
                screen_after(*t, frame.received))
          << "frame at " << frame.received;
    }
    for (const Transcript::Pause& pause : t->pauses) {  // pauses that go back included
      const auto cells = screens.after(pause.received);
      ASSERT_EQ(std::vector<std::uint8_t>(cells.begin(), cells.end()),
                screen_after(*t, pause.received))
          << "pause at " << pause.received;
    }

    picture::GifAnimation afresh(kScreenWidth * picture::kGlyphWidth,
                                 kScreenHeight * picture::kGlyphHeight);
    for (const Frame& frame : frames_of(*t)) {
      const picture::Raster raster = picture::draw_cells(
          screen_after(*t, frame.received), kScreenWidth, kScreenHeight, picture::Blink::ignored);
      for (const std::uint16_t delay : gif_delays(frame.ms))
        ASSERT_TRUE(afresh.add_frame(raster, delay));
    }
    std::string expected;
    ASSERT_TRUE(afresh.finish(expected));
    std::string gif;
    std::string error;
    ASSERT_TRUE(draw_animation(*t, gif, error)) << error;
    EXPECT_EQ(gif, expected);
  }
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
