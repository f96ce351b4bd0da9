// The terminal renderer seen through a terminal emulator: the bytes it
// writes, fed to libvterm, must show exactly the model's cells and cursor,
// and no byte of printed text may reach the terminal as a control byte.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>

#include "console/ansi_terminal.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console_script.h"
#include "model_cases.h"
#include "support/fake_clock.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {
namespace {

using console::Console;

// An in-memory file the terminal writes to; take() gives what is new.
class MemoryFd {
 public:
  MemoryFd() : fd_(memfd_create("terminal", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  }
  ~MemoryFd() { ::close(fd_); }
  MemoryFd(const MemoryFd&) = delete;
  MemoryFd& operator=(const MemoryFd&) = delete;
  [[nodiscard]] int fd() const { return fd_; }
  std::string take() {
    std::string out;
    char buf[65536];
    for (;;) {
      const ssize_t n = pread(fd_, buf, sizeof buf, static_cast<off_t>(read_));
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      read_ += static_cast<std::size_t>(n);
    }
    return out;
  }

 private:
  int fd_;
  std::size_t read_ = 0;
};

// A console drawing on an emulated terminal of its size.
struct Rig {
  Rig(console::Size size, int start_x = 1, int start_y = 1)
      : term(out.fd(), size.width, size.height),
        con(size, term, clock, start_x, start_y),
        vt(con.width(), con.height()) {
    // The real terminal's cursor is where the console was told it is.
    vt.feed("\x1b[" + std::to_string(con.where_y()) + ";" + std::to_string(con.where_x()) + "H");
  }
  // Brings the terminal up to date; gives the bytes written since last time.
  std::string sync() {
    con.flush();
    std::string bytes = out.take();
    vt.feed(bytes);
    return bytes;
  }
  MemoryFd out;
  FakeClock clock;
  console::AnsiTerminal term;
  Console con;
  VtermScreen vt;
};

// The terminal shows exactly what the model holds (as far as a terminal
// can show it), cursor included.
::testing::AssertionResult terminal_shows_model(const Rig& rig) {
  const console::Screen want = as_terminal_shows(rig.con.screen());
  const console::Screen got = rig.vt.to_screen();
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe_differences(got, want) << "terminal:\n"
                                       << dump(got) << "model:\n"
                                       << dump(want);
}

TEST(ConsoleRenderer, ShowsEveryModelCaseExactly) {
  for (const ModelCase& c : model_cases()) {
    SCOPED_TRACE(c.name);
    Rig rig(c.size, c.start.first, c.start.second);
    ASSERT_EQ(run_script(rig.con, c.script), "");
    rig.sync();
    EXPECT_TRUE(terminal_shows_model(rig));
  }
}

// Random operations, weighted towards the ones that wrap, scroll and move,
// with the terminal compared at random moments (so the renderer's idea of
// the terminal's cursor and colours is tested across many operations).
void run_random(console::Size size, unsigned seed, int steps) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Rig rig(size, 1 + pick(size.width), 1 + pick(size.height));
  int until_check = 1 + pick(8);
  for (int step = 0; step < steps; ++step) {
    switch (pick(12)) {
      case 0:
      case 1:
      case 2: {
        std::string text;
        const int n = 1 + pick(size.width * 2);
        for (int i = 0; i < n; ++i) {
          // Mostly letters, with every control byte now and then.
          text += pick(4) == 0 ? static_cast<char>(pick(256)) : static_cast<char>('a' + pick(26));
        }
        rig.con.print(text);
        break;
      }
      case 3:
        rig.con.plain(pick(2) ? "\n" : "  x");
        break;
      case 4:
        rig.con.go_to(static_cast<std::uint8_t>(pick(size.width + 2)),
                      static_cast<std::uint8_t>(pick(size.height + 2)));
        break;
      case 5:
        rig.con.set_foreground(static_cast<std::uint8_t>(pick(256)));
        break;
      case 6:
        rig.con.set_background(static_cast<std::uint8_t>(pick(256)));
        break;
      case 7:
        rig.con.set_attribute(static_cast<std::uint8_t>(pick(256)));
        break;
      case 8:
        rig.con.clear_to_eol();
        break;
      case 9:
        if (pick(6) == 0) rig.con.clear_screen();
        break;
      case 10:
        rig.con.set_cursor_shape(static_cast<std::uint8_t>(pick(4)));
        break;
      default:
        rig.con.go_to(static_cast<std::uint8_t>(size.width),
                      static_cast<std::uint8_t>(size.height));
        rig.con.print(std::string(1, static_cast<char>('A' + pick(26))));
        break;
    }
    if (--until_check == 0) {
      rig.sync();
      EXPECT_TRUE(terminal_shows_model(rig));
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "size " << size.width << "x" << size.height << ", seed " << seed
                      << ", step " << step;
        return;
      }
      until_check = 1 + pick(8);
    }
  }
}

TEST(ConsoleRenderer, RandomOperationsKeepTerminalAndModelEqual) {
  const console::Size sizes[] = {{7, 4}, {80, 25}, {1, 1}, {3, 1}, {40, 2}};
  unsigned seed = 1;
  for (const console::Size size : sizes) {
    for (int run = 0; run < 4; ++run) run_random(size, seed++, 600);
  }
}

// The bytes a terminal receives, with every CSI sequence the renderer
// writes (ESC [ parameters final) taken out. A raw ESC of printed text
// would stay in the rest.
std::string without_csi(std::string_view bytes) {
  std::string rest;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < bytes.size() &&
             ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
        ++j;
      if (j < bytes.size() && bytes[j] >= '@' && bytes[j] <= '~') {
        i = j;
        continue;
      }
    }
    rest += bytes[i];
  }
  return rest;
}

TEST(ConsoleRenderer, EveryPrintedByteArrivesAsItsGlyphOnly) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    Rig rig({80, 25});
    rig.con.go_to(10, 5);
    rig.con.set_attribute(0x1E);
    rig.sync();
    rig.con.print(std::string(1, static_cast<char>(b)));
    const std::string rest = without_csi(rig.sync());
    std::string want;
    if (b == 7)
      want = "\a";
    else if (b != 8 && b != 10 && b != 13)
      want = std::string(console::cp437_glyph(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(rest, want);
    EXPECT_TRUE(terminal_shows_model(rig));
  }
}

TEST(ConsoleRenderer, AllBytesAtOnceFillTheScreenAsTheModelSays) {
  Rig rig({32, 10});
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  rig.con.set_attribute(0x9F);
  rig.con.print(all);
  rig.con.plain(all);
  rig.sync();
  EXPECT_TRUE(terminal_shows_model(rig));
  EXPECT_EQ(rig.vt.bells(), 2);
}

TEST(ConsoleRenderer, CursorShapeIsTheTerminalsCursorVisibility) {
  Rig rig({10, 3});
  const std::pair<int, bool> steps[] = {{0, false}, {1, true}, {0, false}, {2, true}, {5, true}};
  for (const auto& [n, shown] : steps) {
    rig.con.set_cursor_shape(static_cast<std::uint8_t>(n));
    rig.sync();
    EXPECT_EQ(rig.vt.cursor_visible(), shown) << "shape " << n;
  }
}

TEST(ConsoleRenderer, PauseBringsTheTerminalUpToDateBeforeWaiting) {
  Rig rig({20, 4});
  bool checked = false;
  rig.clock.on_pause = [&](std::uint16_t ms) {
    EXPECT_EQ(ms, 250);
    rig.vt.feed(rig.out.take());
    EXPECT_TRUE(terminal_shows_model(rig));
    checked = true;
  };
  ASSERT_EQ(
      run_script(rig.con, "attr 0x1F\ncls\ngoto 5 2\nprint glow\ngoto 3 4\nshape 0\npause 250"),
      "");
  EXPECT_TRUE(checked);
}

TEST(ConsoleRenderer, FinishLeavesTheTerminalInItsOwnColoursWithTheCursorShown) {
  Rig rig({20, 4});
  ASSERT_EQ(run_script(rig.con,
                       "attr 0x4E\nprint alert\ngoto 1 4\nprint x\\n\nshape 0\ngoto 2 3\nfinish"),
            "");
  rig.vt.feed(rig.out.take());
  const console::Screen got = rig.vt.to_screen();
  EXPECT_EQ(got.cells, rig.con.screen().cells);  // the cells stay
  EXPECT_EQ(rig.vt.cursor_x(), 2);               // the cursor is not moved
  EXPECT_EQ(rig.vt.cursor_y(), 3);
  EXPECT_TRUE(rig.vt.cursor_visible());  // the shell gets its cursor back
  rig.vt.feed("$");                      // and writes in its own colours
  EXPECT_EQ(rig.vt.cell(2, 3).fg, kDefaultColour);
  EXPECT_EQ(rig.vt.cell(2, 3).bg, kDefaultColour);
}

}  // namespace
}  // namespace vorlix::testing
