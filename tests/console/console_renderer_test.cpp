// The terminal renderer seen through a terminal emulator: the bytes it
// writes, fed to libvterm, must show exactly the model's cells and cursor,
// and no byte of printed text may reach the terminal as a control byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "base/cp437.h"
#include "console/ansi_terminal.h"
#include "console/console.h"
#include "console_script.h"
#include "model_cases.h"
#include "support/fake_clock.h"
#include "support/pty_pair.h"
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
::testing::AssertionResult terminal_shows_model(const Console& con, const VtermScreen& vt) {
  const console::Screen want = as_terminal_shows(con.screen());
  const console::Screen got = vt.to_screen();
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe_differences(got, want) << "terminal:\n"
                                       << dump(got) << "model:\n"
                                       << dump(want);
}

::testing::AssertionResult terminal_shows_model(const Rig& rig) {
  return terminal_shows_model(rig.con, rig.vt);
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

// One random operation, weighted towards the ones that wrap, scroll and
// move.
void random_operation(Console& con, console::Size size, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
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
      con.print(text);
      break;
    }
    case 3:
      con.plain(pick(2) ? "\n" : "  x");
      break;
    case 4:
      con.go_to(static_cast<std::uint8_t>(pick(size.width + 2)),
                static_cast<std::uint8_t>(pick(size.height + 2)));
      break;
    case 5:
      con.set_foreground(static_cast<std::uint8_t>(pick(256)));
      break;
    case 6:
      con.set_background(static_cast<std::uint8_t>(pick(256)));
      break;
    case 7:
      con.set_attribute(static_cast<std::uint8_t>(pick(256)));
      break;
    case 8:
      con.clear_to_eol();
      break;
    case 9:
      if (pick(6) == 0) con.clear_screen();
      break;
    case 10:
      con.set_cursor_shape(static_cast<std::uint8_t>(pick(4)));
      break;
    default:
      con.go_to(static_cast<std::uint8_t>(size.width), static_cast<std::uint8_t>(size.height));
      con.print(std::string(1, static_cast<char>('A' + pick(26))));
      break;
  }
}

// Random operations, with the terminal compared at random moments (so the
// renderer's idea of the terminal's cursor and colours is tested across
// many operations).
void run_random(console::Size size, unsigned seed, int steps) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Rig rig(size, 1 + pick(size.width), 1 + pick(size.height));
  int until_check = 1 + pick(8);
  for (int step = 0; step < steps; ++step) {
    random_operation(rig.con, size, rng);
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
      want = std::string(base::cp437_glyph(static_cast<std::uint8_t>(b)));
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

// A terminal that stops taking output: a pipe (4 KiB of it) or a
// pseudo-terminal that the far end reads only a little of now and then, or
// a pseudo-terminal held by XOFF; written through a descriptor in
// non-blocking mode or through a blocking one.
class HeldTerminal {
 public:
  enum class Kind { pipe, pty, pty_unread };  // pty: held by XOFF
  HeldTerminal(Kind kind, bool nonblocking) : kind_(kind) {
    if (kind == Kind::pipe) {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      far_ = fds[0];
      near_ = fds[1];
      ::fcntl(near_, F_SETPIPE_SZ, 4096);
    } else {
      near_ = ::open(pty_.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios raw{};
      ::tcgetattr(near_, &raw);
      ::cfmakeraw(&raw);  // the bytes pass as they are
      ::tcsetattr(near_, TCSANOW, &raw);
      far_ = pty_.master();
    }
    ::fcntl(far_, F_SETFL, O_NONBLOCK);
    if (nonblocking) ::fcntl(near_, F_SETFL, O_NONBLOCK);
  }
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;
  ~HeldTerminal() {
    if (kind_ == Kind::pipe) ::close(far_);
    ::close(near_);
  }
  [[nodiscard]] int fd() const { return near_; }
  // The far end stops reading (a pipe fills by itself).
  void hold() {
    if (kind_ == Kind::pty) ::tcflow(near_, TCOOFF);  // the others hold once full
  }
  void release() {
    if (kind_ == Kind::pty) ::tcflow(near_, TCOON);
  }
  // What arrived at the far end, but for the first bytes of a UTF-8 glyph
  // whose rest has not (libvterm takes a glyph only in one piece): those
  // come with the next call.
  std::string take(std::size_t most = std::string::npos) {
    std::string got = std::move(carry_);
    carry_.clear();
    char buf[4096];
    for (ssize_t n; most > 0 && (n = ::read(far_, buf, std::min(most, sizeof buf))) > 0;) {
      got.append(buf, static_cast<std::size_t>(n));
      all_.append(buf, static_cast<std::size_t>(n));
      most -= std::min(most, static_cast<std::size_t>(n));
    }
    for (std::size_t back = 1; back <= 3 && back <= got.size(); ++back) {
      const auto b = static_cast<unsigned char>(got[got.size() - back]);
      if (b < 0x80) break;
      if (b < 0xC0) continue;  // a continuation byte
      const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (length > back) {
        carry_ = got.substr(got.size() - back);
        got.resize(got.size() - back);
      }
      break;
    }
    return got;
  }
  // Every byte that arrived so far.
  [[nodiscard]] const std::string& all() const { return all_; }

 private:
  Kind kind_;
  PtyPair pty_;
  int near_ = -1;
  int far_ = -1;
  std::string carry_;
  std::string all_;
};

// Where bytes hold a control sequence or a UTF-8 glyph cut short by the
// next one (an ESC inside a CSI, a lead byte without its continuation
// bytes); npos when there is none.
std::size_t first_cut_unit(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t end = i + 1;
    if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) {
        if (bytes[end] == 0x1B) return i;
        ++end;
      }
      ++end;
    } else if (b >= 0xC0) {
      end = i + (b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2);
      for (std::size_t k = i + 1; k < end && k < bytes.size(); ++k)
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return i;
    }
    i = end;
  }
  return std::string_view::npos;
}

TEST(ConsoleRenderer, AHeldTerminalHoldsNothingAndIsRepaintedFromTheModel) {
  using Kind = HeldTerminal::Kind;
  struct Case {
    const char* what;
    Kind kind;
    bool nonblocking;
  };
  const Case cases[] = {
      {"a slow pipe, non-blocking", Kind::pipe, true},
      {"a slow pipe, blocking", Kind::pipe, false},
      {"a pseudo-terminal held by XOFF, non-blocking", Kind::pty, true},
      {"a pseudo-terminal held by XOFF, blocking", Kind::pty, false},
      {"a slow pseudo-terminal, non-blocking", Kind::pty_unread, true},
      {"a slow pseudo-terminal, blocking", Kind::pty_unread, false},
  };
  const console::Size size{80, 25};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldTerminal terminal(c.kind, c.nonblocking);
    FakeClock clock;
    console::AnsiTerminal term(terminal.fd(), size.width, size.height, console::Flow::never_wait);
    Console con(size, term, clock);
    VtermScreen vt(size.width, size.height);
    // Flushes while the far end reads, until the terminal shows the model.
    const auto catch_up = [&] {
      for (int flush = 0; flush < 1000 && !terminal_shows_model(con, vt); ++flush) {
        con.flush();
        vt.feed(terminal.take());
      }
      return terminal_shows_model(con, vt);
    };
    std::mt19937 rng(7);
    for (int step = 0; step < 50; ++step) random_operation(con, size, rng);
    ASSERT_TRUE(catch_up()) << "before the terminal is held";

    // Thousands of operations, each flushed as a pause does, on a terminal
    // that takes nothing, or a few bytes now and then: done at once, as
    // they would be without it. (A writer that waits is let go after 10 s,
    // so that the test ends.)
    terminal.hold();
    std::atomic<bool> done{false};
    std::thread steps([&] {
      for (int step = 0; step < 5000; ++step) {
        random_operation(con, size, rng);
        con.flush();
        if (c.kind != Kind::pty && step % 20 == 0) vt.feed(terminal.take(rng() % 3000));
      }
      done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto took = std::chrono::steady_clock::now() - start;
    terminal.release();
    while (!done) vt.feed(terminal.take());
    steps.join();
    EXPECT_LT(took, std::chrono::seconds(5)) << "the operations waited for the terminal";

    // It takes output again: within a few flushes it shows the model, and
    // it never got half a sequence or glyph.
    EXPECT_TRUE(catch_up());
    const std::size_t cut = first_cut_unit(terminal.all());
    EXPECT_EQ(cut, std::string::npos) << "cut short: " << terminal.all().substr(cut, 16);
  }
}

TEST(ConsoleRenderer, FinishWaitsForAHeldTerminalOneSecondInAll) {
  HeldTerminal terminal(HeldTerminal::Kind::pipe, true);
  FakeClock clock;
  console::AnsiTerminal term(terminal.fd(), 80, 25, console::Flow::never_wait);
  Console con({80, 25}, term, clock);
  for (int row = 0; row < 100; ++row) con.print(std::string(80, 'x'));  // more than it takes
  con.flush();
  const auto start = std::chrono::steady_clock::now();
  con.finish();
  con.finish();  // as the program's end and then the console's destructor do
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900)) << "it waits for the terminal";
  EXPECT_LT(took, std::chrono::milliseconds(2500)) << "one second in all, then it gives up";
}

}  // namespace
}  // namespace vorlix::testing
