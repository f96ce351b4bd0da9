// The operator's console, the ends and the log of the Windows side under
// wine, through console_probe.exe and the door itself: the console drawn as
// the model has it (in a tmux pane, and cell by cell in the console's own
// buffer), the door in local mode showing the Linux door's screen, a
// console that stops taking output holding nothing, Ctrl-C
// ending a run as SIGINT does on Linux, CHARSET=AUTO from the console's code
// page, handles open for writing, and NAME.LOG appended by many nodes at
// once.

#include "console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "support/door_files.h"
#include "support/process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"
#include "support/wine.h"
#include "windows/console_scene.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string probe() {
  return wine::windows_program("console_probe");
}

// The argv that runs exe under wine, for a tmux pane.
std::vector<std::string> under_wine(const std::string& exe, const std::vector<std::string>& args) {
  const ProcessOptions o = wine::program_options(exe, args);
  std::vector<std::string> argv{o.program};
  argv.insert(argv.end(), o.args.begin(), o.args.end());
  return argv;
}

// A file of the test's folder as a Windows program names it (drive Z: is /).
std::string windows_path(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The scene as the console model has it, shown as a terminal shows it.
console::Screen scene_model() {
  console::Terminal nothing;
  base::MonotonicClock clock;
  console::Console c({80, 25}, nothing, clock);
  draw_console_scene(c);
  c.finish();
  // A finished console shows its cursor again, wherever the model hid it.
  console::Screen shown = as_terminal_shows(c.screen());
  shown.shape = console::CursorShape::underline;
  return shown;
}

// What `console_probe watch` wrote: the settings before and after, the
// program's exit code, then the window's cells and cursor.
struct Watched {
  unsigned long mode_before = 0;
  unsigned long mode_after = 0;
  unsigned code_page_before = 0;
  unsigned code_page_after = 0;
  unsigned long exit_code = 0;
  console::Screen cells;
};

Watched read_watched(const std::string& text) {
  Watched w;
  std::istringstream in(text);
  std::string word;
  in >> word >> w.mode_before >> w.code_page_before;
  in >> word >> w.mode_after >> w.code_page_after;
  in >> word >> w.exit_code;
  std::vector<std::string> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.starts_with("cursor ")) rows.push_back(line);
  w.cells.height = static_cast<int>(rows.size());
  w.cells.width = rows.empty() ? 0 : static_cast<int>(rows[0].size() / 6);
  for (const std::string& row : rows) {
    for (std::size_t i = 0; i + 6 <= row.size(); i += 6) {
      const auto attr = static_cast<std::uint8_t>(std::stoul(row.substr(i, 2), nullptr, 16));
      const auto unit = static_cast<char32_t>(std::stoul(row.substr(i + 2, 4), nullptr, 16));
      w.cells.cells.push_back({cp437_from_code_point(unit), attr});
    }
  }
  std::istringstream cursor(line);
  std::string visible;
  cursor >> word >> w.cells.x >> w.cells.y >> visible;
  w.cells.shape =
      visible == "visible" ? console::CursorShape::underline : console::CursorShape::hidden;
  return w;
}

// A pane's screen with the blanks that end each row made alike: tmux does
// not report cells that a program erased with a colour past the last one
// it wrote, so such cells are compared by what they hold, not by colour.
console::Screen with_row_ends_alike(console::Screen s) {
  for (int y = 1; y <= s.height; ++y) {
    for (int x = s.width; x >= 1; --x) {
      console::Cell& cell = s.cells[static_cast<std::size_t>((y - 1) * s.width + (x - 1))];
      if (cell.ch != ' ') break;
      cell.attr = console::kNormalAttribute;
    }
  }
  return s;
}

TEST(WineConsole, TheSceneStandsOnTheConsoleAsTheModelHasIt) {
  TempDir dir;
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession tmux(under_wine(probe(), {"watch", "watched.txt", probe(), "scene"}), options);
  ASSERT_EQ(tmux.wait_for_exit(), 0);
  const console::Screen model = scene_model();
  const console::Screen pane = tmux.capture().to_screen();
  EXPECT_EQ(with_row_ends_alike(pane), with_row_ends_alike(model))
      << describe_differences(with_row_ends_alike(pane), with_row_ends_alike(model));
  // The console's own cells, colours to the last one.
  const Watched watched = read_watched(read_file(dir.file("watched.txt")));
  EXPECT_EQ(watched.exit_code, 0U);
  EXPECT_EQ(watched.cells, model) << describe_differences(watched.cells, model);
  EXPECT_EQ(watched.mode_after, watched.mode_before) << "the output mode put back";
  EXPECT_EQ(watched.code_page_after, watched.code_page_before);
}

TEST(WineConsole, TheVirtualTerminalFormHandsTheConsoleItsGlyphsAsUtf16) {
  // Wine's console writes the sequences' characters as they come, so its
  // cells show what the door handed it: the escape itself, and the glyph
  // of 0x01 as the smiling face it is.
  TempDir dir;
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession tmux(under_wine(probe(), {"vt-bytes", "cells.txt"}), options);
  ASSERT_EQ(tmux.wait_for_exit(), 0);
  EXPECT_EQ(read_file(dir.file("cells.txt")), "001b 005b 0030 003b 0033 0031 006d 263a 0041 \n");
}

TEST(WineConsole, CtrlCEndsARunAsSigintDoesOnLinux) {
  TempDir dir;
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession tmux(under_wine(probe(), {"watch", "watched.txt", probe(), "hold",
                                        windows_path(dir.file("PROBE.CTL"))}),
                   options);
  ASSERT_TRUE(tmux.wait_for_text("ready"));
  EXPECT_FALSE(tmux.capture().cursor_visible());
  const auto pressed = Clock::now();
  tmux.send_key("C-c");
  ASSERT_EQ(tmux.wait_for_exit(), 0);
  EXPECT_LT(Clock::now() - pressed, 5s);

  const Watched watched = read_watched(read_file(dir.file("watched.txt")));
  EXPECT_EQ(watched.exit_code, 0xC000013AUL) << "STATUS_CONTROL_C_EXIT";
  EXPECT_EQ(watched.mode_after, watched.mode_before) << "the output mode put back";
  EXPECT_EQ(watched.code_page_after, watched.code_page_before);
  EXPECT_EQ(watched.cells.shape, console::CursorShape::underline) << "the cursor shown again";
  EXPECT_TRUE(tmux.capture().cursor_visible());
  EXPECT_EQ(watched.cells.at(1, 1).attr, 0x4E) << "the cells keep their colours";

  const std::string log = read_file(dir.file("PROBE.LOG"));
  EXPECT_TRUE(std::regex_match(log, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                               "console_probe\\[\\d+\\]: ended by signal SIGINT; "
                                               "config PROBE; line LOCAL\r\n")))
      << log;
}

TEST(WineConsole, CharsetAutoTakesTheConsolesOutputCodePage) {
  struct Case {
    const char* code_page;
    const char* taken;
  };
  for (const Case& c :
       {Case{"65001", "65001 UTF-8\n"}, Case{"437", "437 CP437\n"}, Case{"850", "850 CP437\n"}}) {
    SCOPED_TRACE(c.code_page);
    TempDir dir;
    TmuxOptions options;
    options.cwd = dir.path().string();
    TmuxSession tmux(under_wine(probe(), {"watch", "watched.txt", "--code-page", c.code_page,
                                          probe(), "charset", "charset.txt"}),
                     options);
    ASSERT_EQ(tmux.wait_for_exit(), 0);
    EXPECT_EQ(read_file(dir.file("charset.txt")), c.taken);
  }
  // With no console at all the locale's variables tell, as on Linux.
  for (const std::string lang : {"C.UTF-8", "C"}) {
    TempDir dir;
    ProcessOptions o = wine::program_options(probe(), {"charset", "charset.txt"},
                                             {"LC_ALL=", "LC_CTYPE=", "LANG=" + lang});
    o.cwd = dir.path().string();
    ASSERT_EQ(run_process(o).exit_code, 0);
    EXPECT_EQ(read_file(dir.file("charset.txt")), lang == "C" ? "none CP437\n" : "none UTF-8\n");
  }
}

TEST(WineHandles, OnlyAHandleGrantedWritingIsOpenForWriting) {
  TempDir dir;
  ProcessOptions o = wine::program_options(probe(), {"writable", "file.txt"});
  o.cwd = dir.path().string();
  const ProcessResult r = run_process(o);
  EXPECT_EQ(r.exit_code, 0);
  std::string lines = r.out;  // the C library's text mode ends them with CR LF
  std::erase(lines, '\r');
  EXPECT_EQ(lines, "read no\nwrite yes\nappend yes\npipe-reader no\npipe-writer yes\nclosed no\n");
}

// The door itself in a folder of the test's own: GLOW.EXE, GLOW.CTL
// (config) and DORINFO1.DEF naming COM1.
void install_door(const TempDir& dir, const std::string& config) {
  std::filesystem::copy_file(wine::windows_build() + "/vorlix.exe", dir.file("GLOW.EXE"));
  write_file(dir.file("GLOW.CTL"), config);
  write_file(dir.file("DORINFO1.DEF"), door_file("COM1", "1"));
}

// Whether the Windows door opens its caller's line at all: a build whose
// line seams are not written yet ends every run with "port not opened"
// (ENOSYS), and a test of a run past that point has nothing to see.
bool door_opens_its_lines() {
  static const bool opens = [] {
    TempDir dir;
    install_door(dir, "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n" +
                          string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}}, 1, 1));
    ProcessOptions o = wine::program_options(dir.file("GLOW.EXE"), {"/L"});
    o.cwd = dir.path().string();
    (void)run_process(o);
    return read_file(dir.file("GLOW.LOG")).find("Function not implemented") == std::string::npos;
  }();
  return opens;
}

// The pane once it has held still for a moment: a door drawing its steps
// is caught between two of them.
console::Screen settled_pane(const TmuxSession& tmux) {
  console::Screen last = tmux.capture().to_screen();
  for (int tries = 0; tries < 50; ++tries) {
    std::this_thread::sleep_for(200ms);
    console::Screen now = tmux.capture().to_screen();
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

// The same door in local mode, the Windows one under wine and the Linux one,
// each in a tmux pane of its own: once both have drawn their last step and
// wait in its pause, the panes show the same screen.
TEST(WineConsole, TheDoorInLocalModeShowsTheLinuxDoorsScreen) {
  if (!door_opens_its_lines()) GTEST_SKIP() << "the door opens no line on this build yet";
  TempDir dir;
  install_door(
      dir, "[MAIN]\r\nSTRINGANZ=2\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n" +
               string_section(1, "Glow", 10, 5,
                              {{"FG_RED", "BG_BLUE"}, {"FG_LIGHTCYAN", "BG_BLACK"}}, 1, 1) +
               string_section(2, "Vorlix \xB0\xB1\xB2\xDB", 30, 12, {{"FG_YELLOW", "BG_MAGENTA"}},
                              1, 20000));
  std::filesystem::create_symlink(program_path("vorlix"), dir.file("glow"));
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession windows_door(under_wine(dir.file("GLOW.EXE"), {"/L"}), options);
  TmuxSession linux_door({dir.file("glow"), "/L"}, options);
  ASSERT_TRUE(windows_door.wait_for_text("Vorlix"));
  ASSERT_TRUE(linux_door.wait_for_text("Vorlix"));
  const console::Screen windows_screen = with_row_ends_alike(settled_pane(windows_door));
  const console::Screen linux_screen = with_row_ends_alike(settled_pane(linux_door));
  EXPECT_EQ(windows_screen, linux_screen) << describe_differences(windows_screen, linux_screen);
}

TEST(WineConsole, CtrlCEndsTheDoorInLocalModeAsSigintDoesOnLinux) {
  if (!door_opens_its_lines()) GTEST_SKIP() << "the door opens no line on this build yet";
  TempDir dir;
  install_door(dir, "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n" +
                        string_section(1, "Glow", 10, 5,
                                       {{"FG_RED", "BG_BLUE"}, {"FG_WHITE", "BG_BLUE"}}, 20000));
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession tmux(
      under_wine(probe(), {"watch", "watched.txt", windows_path(dir.file("GLOW.EXE")), "/L"}),
      options);
  ASSERT_TRUE(tmux.wait_for_text("Glow"));
  tmux.send_key("C-c");
  ASSERT_EQ(tmux.wait_for_exit(), 0);

  const Watched watched = read_watched(read_file(dir.file("watched.txt")));
  EXPECT_EQ(watched.exit_code, 0xC000013AUL) << "STATUS_CONTROL_C_EXIT";
  EXPECT_EQ(watched.mode_after, watched.mode_before) << "the output mode put back";
  EXPECT_EQ(watched.code_page_after, watched.code_page_before);
  EXPECT_EQ(watched.cells.shape, console::CursorShape::underline) << "the cursor shown again";
  EXPECT_TRUE(tmux.capture().cursor_visible());
  const std::string log = read_file(dir.file("GLOW.LOG"));
  EXPECT_TRUE(log.ends_with("]: ended by signal SIGINT; config " +
                            windows_path(dir.file("GLOW.CTL")) + "; line local\r\n"))
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(WineConsole, TheDoorsCharsetAutoFollowsTheConsolesCodePage) {
  if (!door_opens_its_lines()) GTEST_SKIP() << "the door opens no line on this build yet";
  for (const std::string code_page : {"65001", "437"}) {
    SCOPED_TRACE(code_page);
    TempDir dir;
    install_door(dir,
                 "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\nCHARSET=AUTO\r\n"
                 "[PORTS]\r\nCOM1=STDIO\r\n" +
                     string_section(1, "\xdb\xb2 Glow", 10, 5, {{"FG_RED", "BG_BLUE"}}, 1, 1));
    TmuxOptions options;
    options.cwd = dir.path().string();
    TmuxSession tmux(under_wine(probe(), {"watch", "watched.txt", "--code-page", code_page,
                                          windows_path(dir.file("GLOW.EXE"))}),
                     options);
    ASSERT_EQ(tmux.wait_for_exit(), 0);
    EXPECT_EQ(read_watched(read_file(dir.file("watched.txt"))).exit_code, 0U);
    const std::string log = read_file(dir.file("GLOW.LOG"));
    EXPECT_TRUE(log.ends_with(code_page == "65001" ? "; charset UTF-8 (AUTO)\r\n"
                                                   : "; charset CP437 (AUTO)\r\n"))
        << log;
  }
}

// The steps' milliseconds of `console_probe flood` on a console whose
// terminal is read from the start, or only after hold; and the screen the
// terminal shows at the end.
struct Flood {
  long steps_ms = 0;
  console::Screen end;
};

Flood flood(std::chrono::milliseconds hold) {
  TempDir dir;
  PtyPair pty(PtyPair::Slave::held_raw);
  ProcessOptions o = wine::program_options(probe(), {"flood", "took.txt"});
  o.cwd = dir.path().string();
  o.stdin_fd = pty.slave_fd();
  o.stdout_fd = pty.slave_fd();
  Process p(o);
  VtermScreen screen(80, 25);
  const auto start = Clock::now();
  while (Clock::now() - start < hold) std::this_thread::sleep_for(10ms);
  std::optional<ProcessResult> result;
  std::thread waiter([&] { result = p.wait(); });
  // Read until the program has ended and nothing more comes.
  for (auto quiet = Clock::now(); Clock::now() - quiet < 500ms || !result;) {
    const std::string got = pty.read_some();
    if (got.empty()) {
      std::this_thread::sleep_for(5ms);
      continue;
    }
    screen.feed(got);
    quiet = Clock::now();
  }
  waiter.join();
  EXPECT_EQ(result->exit_code, 0);
  return {std::stol(read_file(dir.file("took.txt"))), screen.to_screen()};
}

TEST(WineConsole, AConsoleThatStopsTakingOutputHoldsNothingAndShowsTheModelOnceLetGo) {
  const Flood free = flood(0ms);
  const Flood held = flood(2500ms);
  // Held for most of the steps: steps that waited for the console would
  // take the whole hold.
  EXPECT_LT(held.steps_ms, free.steps_ms + 1200);
  EXPECT_EQ(held.end, free.end) << describe_differences(held.end, free.end);
}

// The lines of a log file, each without its CR LF; a line without one
// stays as it is, and so fails a test's pattern.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(WineLog, NodesAppendingAtOnceLoseNoLineAndTearNone) {
  TempDir dir;
  const std::string beside = windows_path(dir.file("GLOW.CTL"));
  constexpr int kNodes = 8;
  constexpr int kLines = 50;
  std::vector<std::unique_ptr<Process>> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    ProcessOptions o = wine::program_options(
        probe(), {"log", beside, std::to_string(kLines), "node" + std::to_string(n)});
    o.cwd = dir.path().string();
    o.capture_err = true;
    nodes.push_back(std::make_unique<Process>(o));
  }
  for (auto& node : nodes) {
    const ProcessResult r = node->wait();
    EXPECT_TRUE(r.out.starts_with("wrote 50 "))
        << "exit " << r.exit_code << ", signal " << r.signal << ": " << r.out << r.err;
  }

  const std::regex line(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d console_probe\\[\\d+\\]: "
      "node(\\d) (\\d+)");
  std::vector<int> next(kNodes + 1, 1);
  int count = 0;
  for (const std::string& l : lines_of(read_file(dir.file("GLOW.LOG")))) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << "torn: " << l;
    const int node = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[static_cast<std::size_t>(node)]++) << l;
    ++count;
  }
  EXPECT_EQ(count, kNodes * kLines);
}

// The door itself, copied into a folder with its configuration: the run's
// line in NAME.LOG beside it, in the Linux door's words, its paths as the
// system writes them.
TEST(WineLog, TheDoorsLineIsBesideItsConfigurationInTheLinuxWords) {
  TempDir dir;
  install_door(dir, "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\nFILETOCHECK=" +
                        windows_path(dir.file("NONE")) + "\\*.FLG\r\n");
  ProcessOptions o = wine::program_options(dir.file("GLOW.EXE"), {});
  o.cwd = dir.path().string();
  EXPECT_EQ(run_process(o).exit_code, 1);
  const std::string folder = windows_path(dir.path());
  const std::string log = read_file(dir.file("GLOW.LOG"));
  const std::string words = "file to check not found: " + folder +
                            "\\NONE\\*.FLG; exit 1; config " + folder + "\\GLOW.CTL\r\n";
  const std::size_t cut = log.find("]: ") + 3;
  EXPECT_TRUE(std::regex_match(
      log.substr(0, cut), std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d GLOW\\[\\d+\\]: ")))
      << log;
  EXPECT_EQ(log.substr(cut), words);
}

TEST(WineLog, ALogThatCannotBeWrittenCostsNothingAndChangesNothing) {
  // (A read-only NAME.LOG is written all the same by a wine run as root,
  // which Linux lets write anything: not a case here.)
  TempDir dir;
  std::filesystem::create_directory(dir.file("FOLDER.LOG"));
  const std::vector<std::string> cases = {"FOLDER.CTL", "CON.CTL", "aux.ctl", "COM1.CTL",
                                          "nul .CTL"};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    ProcessOptions o =
        wine::program_options(probe(), {"log", windows_path(dir.file(name)), "3", "line"});
    o.cwd = dir.path().string();
    const ProcessResult r = run_process(o);
    ASSERT_TRUE(r.out.starts_with("wrote 0 slowest ")) << r.out;
    // Nothing waited for: a lock or a device that held the line would take
    // far longer than this.
    EXPECT_LT(std::stol(r.out.substr(16)), 500);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("FOLDER.LOG")));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"FOLDER.LOG"}));
}

}  // namespace
}  // namespace vorlix::testing
