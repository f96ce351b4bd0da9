// How the door finds the caller's line beyond a DORINFO port: door32.sys
// (comm types, handles, emulations), the door file named on the command
// line, STDIO in [PORTS]; the Linux-style options; and the report of how a
// run ended, for the system log.

#include "rules/caller_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "doorlink/line_device.h"
#include "presenter/door_fixture.h"
#include "presenter/exit_codes.h"
#include "presenter/log_text.h"
#include "rules/options.h"
#include "support/pty_pair.h"

namespace vorlix::testing {
namespace {

class CallerLineTest : public DoorTest {
 protected:
  // The configuration with DOORINFO naming `door_file` in the folder.
  void use_door_file(const std::string& name, const std::string& text) {
    write_config({{"STRINGANZ", "1"}, {"DOORINFO", dir.file(name)}}, {StringSection{}});
    dir.write(name, text);
  }
  const std::string kPortMessage = cp437(" ■ εRRσR: CσU£D∩'T σPε∩ CσMPσRT >> ");
};

TEST_F(CallerLineTest, Door32SysNamesTheLineByCommTypeAndHandle) {
  struct Case {
    std::string name;
    std::string comm;
    std::string handle;
    std::vector<std::string> options;
    std::string line;
  };
  const Case cases[] = {
      {"door32.sys", "2", "5", {}, "socket 5"},      {"DOOR32.SYS", "2", "17", {}, "socket 17"},
      {"Door32.Sys", "1", "4", {}, "terminal 4"},    {"door32.sys", "0", "5", {}, "/dev/null"},
      {"door32.sys", "2", "5", {"/L"}, "/dev/null"}, {"door32.sys", " 2", " 6 ", {}, "socket 6"},
  };
  for (const Case& c : cases) {
    opened.clear();
    use_door_file(c.name, door32(c.comm, c.handle, "1"));
    EXPECT_EQ(run(c.options), presenter::kExitComplete) << c.name << " " << c.comm;
    EXPECT_EQ(opened, std::vector<std::string>{c.line}) << c.name << " " << c.comm;
  }
}

TEST_F(CallerLineTest, ALineThatCannotBeHadIsNamedByItsHandle) {
  struct Case {
    std::string comm;
    std::string handle;
    std::string named;
    bool tried;  // whether the door tried to open it
  };
  const Case cases[] = {
      {"2", "5", "HANDLE 5", true},       // refused by the platform (not open, ...)
      {"9", "5", "HANDLE 5", false},      // no such comm type
      {"2", "abc", "HANDLE abc", false},  // no descriptor number
      {"1", "", "HANDLE ", false},
  };
  for (const Case& c : cases) {
    opened.clear();
    refuse = {"socket 5"};
    terminal.text.clear();
    use_door_file("door32.sys", door32(c.comm, c.handle, "1"));
    EXPECT_EQ(run(), presenter::kExitFailure) << c.comm << "/" << c.handle;
    EXPECT_EQ(local_text(), "\n" + kPortMessage + c.named + " << ... \n") << c.comm;
    EXPECT_EQ(opened.size(), c.tried ? 1U : 0U) << c.comm << "/" << c.handle;
    EXPECT_TRUE(line->events.empty()) << "nothing is written to it";
  }
}

TEST_F(CallerLineTest, Door32SysEmulations) {
  const std::string kGraphicsMessage =
      "\n" + cp437(" ■ THIS PRσGRÆMM DσεS∩'T SUPPσRT -- only ÆSC / only ÆVÆTÆR ... ") + "\n";
  for (const std::string emulation : {"1", "3", "4"}) {
    use_door_file("door32.sys", door32("2", "5", emulation));
    EXPECT_EQ(run(), presenter::kExitComplete) << emulation;
  }
  for (const std::string emulation : {"0", "2", "5", ""}) {
    terminal.text.clear();
    clock.pauses.clear();
    opened.clear();
    use_door_file("door32.sys", door32("2", "5", emulation));
    EXPECT_EQ(run(), presenter::kExitFailure) << emulation;
    EXPECT_EQ(local_text(), kGraphicsMessage) << emulation;
    EXPECT_EQ(clock.pauses, std::vector<std::uint16_t>{2000}) << emulation;
    EXPECT_TRUE(opened.empty());
  }
}

TEST_F(CallerLineTest, DoorSysGivesThePortOnLineOneAndTheGraphicsModeOnLineTwenty) {
  struct Case {
    std::string name;
    std::string port;
    std::string graphics;
    std::string line;  // the line opened; empty: refused with the graphics message
  };
  const Case cases[] = {
      {"DOOR.SYS", "COM1:", "GR", "/fake/com1"},
      {"door.sys", "COM1", "gr", "/fake/com1"},
      {"Door.Sys", "COM2:", "RIP", "/dev/ttyS1"},
      {"DOOR.SYS", "COM1:", "Rip", "/fake/com1"},
      {"DOOR.SYS", "COM0:", "GR", "/dev/null"},
      {"DOOR.SYS", "COM0", "GR", "/dev/null"},
      {"DOOR.SYS", "com1:", "GR", "/dev/null"},
      {"DOOR.SYS", "COM1:", "NG", ""},
      {"DOOR.SYS", "COM1:", "7E", ""},
      {"DOOR.SYS", "COM1:", "1", ""},
      {"DOOR.SYS", "COM1:", "GR ", ""},
      {"DOOR.SYS", "COM1:", "", ""},
  };
  for (const Case& c : cases) {
    const std::string what = c.name + " " + c.port + " '" + c.graphics + "'";
    opened.clear();
    terminal.text.clear();
    clock.pauses.clear();
    use_door_file(c.name, door_sys(c.port, c.graphics));
    const int code = run();
    std::filesystem::remove(dir.file(c.name));
    if (c.line.empty()) {
      EXPECT_EQ(code, presenter::kExitFailure) << what;
      EXPECT_NE(local_text().find(cp437("only ÆSC / only ÆVÆTÆR")), std::string::npos) << what;
      EXPECT_EQ(clock.pauses, std::vector<std::uint16_t>{2000}) << what;
      EXPECT_TRUE(opened.empty()) << what;
    } else {
      EXPECT_EQ(code, presenter::kExitComplete) << what << local_text();
      EXPECT_EQ(opened, std::vector<std::string>{c.line}) << what;
    }
  }

  // Fewer than 20 lines: no graphics mode.
  opened.clear();
  use_door_file("DOOR.SYS", door_sys("COM1:", "GR", 19));
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_TRUE(opened.empty());
  // Named by -D too (its line 10, the caller's name, is no graphics mode).
  write_config({{"STRINGANZ", "1"}}, {StringSection{}});
  dir.write("DOOR.SYS", door_sys("COM1", "GR"));
  EXPECT_EQ(run({"-D", dir.file("DOOR.SYS")}), presenter::kExitComplete);
  EXPECT_EQ(opened, std::vector<std::string>{"/fake/com1"});
}

TEST_F(CallerLineTest, TheReportQuotesTheJudgedLineWhole) {
  struct Case {
    std::string name;
    std::string text;
    std::string detail;
  };
  const std::string long_mode = "3" + std::string(300, 'x');
  const Case cases[] = {
      {"DOOR.SYS", door_sys("COM1:", "NG"), "line 20 \"NG\""},
      {"DORINFO1.DEF", door_file("COM1", "ANSI graphics"), "line 10 \"ANSI graphics\""},
      // 2 is ANSI to hosts of another convention: the log says what helps.
      {"DORINFO1.DEF", door_file("COM1", "2"),
       "line 10 \"2\" (2 is AVATAR to this door, but ANSI to hosts of another convention: have "
       "the host write a DOOR.SYS and name it with -D)"},
      {"door32.sys", door32("2", "5", "2 AVATAR"), "line 10 \"2 AVATAR\""},
      {"DOOR.SYS", door_sys("COM1:", "GR", 12), "line 20 \"\""},
      {"DOOR.SYS", door_sys("COM1:", std::string(300, 'G')),
       "line 20 \"" + std::string(255, 'G') + "...\""},
  };
  for (const Case& c : cases) {
    platform.report = {};
    use_door_file(c.name, c.text);
    EXPECT_EQ(run(), presenter::kExitFailure) << c.detail;
    EXPECT_EQ(platform.report.ending, "graphics mode not supported");
    EXPECT_EQ(platform.report.detail, "door file " + dir.file(c.name) + " " + c.detail);
    std::filesystem::remove(dir.file(c.name));
  }
}

// A zero byte is a byte of its line like any other: it does not end the
// line, so a line that holds one names nothing, and the log quotes it.
TEST_F(CallerLineTest, AZeroByteInADoorLineMakesItNameNothing) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string text;
    std::string ending;
    std::string detail;
  };
  const Case cases[] = {
      {"DOOR.SYS", door_sys("COM1:", "\0GR"s), "graphics mode not supported",
       "line 20 \"\\x00GR\""},
      {"DOOR.SYS", door_sys("COM1:", "GR\0NG"s), "graphics mode not supported",
       "line 20 \"GR\\x00NG\""},
      {"DORINFO1.DEF", door_file("COM1", "3\0"s), "graphics mode not supported",
       "line 10 \"3\\x00\""},
      {"DORINFO1.DEF", door_file("COM1\0X"s, "1"), "port not opened", "COM1\\x00X: names no line"},
      {"door32.sys", door32("2\0"s, "5", "1"), "port not opened", "HANDLE 5: names no line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    platform.report = {};
    opened.clear();
    use_door_file(c.name, c.text);
    EXPECT_EQ(run(), presenter::kExitFailure);
    EXPECT_EQ(platform.report.ending, c.ending);
    EXPECT_NE(platform.report.detail.find(c.detail), std::string::npos) << platform.report.detail;
    EXPECT_TRUE(opened.empty());
    std::filesystem::remove(dir.file(c.name));
  }
}

TEST_F(CallerLineTest, TheCallersCharacterSetComesFromTheOptionOrCharsetOrTheLocale) {
  struct Case {
    const char* what;
    std::optional<std::string> charset;  // [MAIN] CHARSET; nothing: no such key
    std::vector<std::string> args;
    std::string port;  // COM1 a device, COM2 STDIO
    std::vector<std::pair<std::string, std::string>> environment;
    bool utf8;
    std::string named;  // in the report
  };
  const Case cases[] = {
      {"no key", std::nullopt, {}, "COM1", {}, false, "CP437"},
      {"empty", "", {}, "COM1", {}, false, "CP437"},
      {"CP437", "cp437", {}, "COM1", {}, false, "CP437"},
      {"UTF-8", "UTF-8", {}, "COM1", {}, true, "UTF-8"},
      {"utf8", "utf8", {}, "COM2", {}, true, "UTF-8"},
      {"unknown", "latin1", {}, "COM1", {}, false, "CP437"},
      {"the option wins", "UTF-8", {"--charset", "CP437"}, "COM1", {}, false, "CP437"},
      {"the option, joined", std::nullopt, {"--charset=Utf-8"}, "COM1", {}, true, "UTF-8"},
      {"AUTO, STDIO, LANG", "AUTO", {}, "COM2", {{"LANG", "en_US.UTF-8"}}, true, "UTF-8 (AUTO)"},
      {"AUTO, STDIO, LC_CTYPE before LANG",
       "auto",
       {},
       "COM2",
       {{"LC_CTYPE", "C.utf8"}, {"LANG", "C"}},
       true,
       "UTF-8 (AUTO)"},
      {"AUTO, STDIO, LC_ALL before the others",
       "AUTO",
       {},
       "COM2",
       {{"LC_ALL", "de_DE@euro"}, {"LANG", "de_DE.UTF-8"}},
       false,
       "CP437 (AUTO)"},
      {"AUTO, STDIO, an empty LC_ALL passed over",
       "AUTO",
       {},
       "COM2",
       {{"LC_ALL", ""}, {"LANG", "sv_SE.UTF-8@euro"}},
       true,
       "UTF-8 (AUTO)"},
      {"AUTO, STDIO, no locale", "AUTO", {}, "COM2", {}, false, "CP437 (AUTO)"},
      {"AUTO on a device", "AUTO", {}, "COM1", {{"LANG", "C.UTF-8"}}, false, "CP437 (AUTO)"},
      {"AUTO given as the option",
       "CP437",
       {"--charset", "auto"},
       "COM2",
       {{"LANG", "C.UTF-8"}},
       true,
       "UTF-8 (AUTO)"},
  };
  for (const Case& c : cases) {
    line = std::make_shared<LineLog>();
    platform.report = {};
    std::string main = "STRINGANZ=1\r\nDOORINFO=" + dir.file("DORINFO1.DEF") + "\r\n";
    if (c.charset) main += "CHARSET=" + *c.charset + "\r\n";
    StringSection glow;
    glow.text = "\xb0\xb1 Hi\xff";
    glow.colours = {{"FG_RED", "BG_BLUE"}};
    dir.write("VORLIX.CTL", "[MAIN]\r\n" + main + "[PORTS]\r\nCOM1=/fake/com1\r\nCOM2=STDIO\r\n" +
                                glow.render(1));
    write_door(c.port, "1");
    platform.environment.variable = [&c](const char* name) -> const char* {
      for (const auto& [key, value] : c.environment)
        if (key == name) return value.c_str();
      return nullptr;
    };
    EXPECT_EQ(run(c.args), presenter::kExitComplete) << c.what;
    const std::string sent = c.utf8 ? "\u2591\u2592 Hi\u00a0" : "\xb0\xb1 Hi\xff";
    EXPECT_NE(line->bytes().find("\x1b[5;10H\x1b[44m" + sent + "\x1b[30m"), std::string::npos)
        << c.what;
    EXPECT_EQ(platform.report.charset, c.named) << c.what;
  }
  EXPECT_EQ(local_text().substr(0, 6), "\xb0\xb1 Hi\xff") << "the operator's screen as ever";
}

TEST_F(CallerLineTest, OtherNamesAreReadAsDorinfo) {
  // A file named like door32.sys but not quite is a DORINFO: line 4 "5" is
  // no COM port, so the call is local.
  use_door_file("door32.sys.bak", door32("2", "5", "1"));
  EXPECT_EQ(run(), presenter::kExitComplete);
  EXPECT_EQ(opened, std::vector<std::string>{"/dev/null"});
}

TEST_F(CallerLineTest, TheDoorFileOnTheCommandLineStandsInForDoorinfo) {
  // No DOORINFO at all: -D names the file.
  write_config({{"STRINGANZ", "1"}}, {StringSection{}});
  std::filesystem::create_directory(dir.file("node1"));
  dir.write("node1/door32.sys", door32("2", "7", "1"));
  dir.write("node1/DORINFO1.DEF", door_file("COM1", "1"));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"-D", dir.file("node1/door32.sys")}, "socket 7"},
      {{"--dropfile", dir.file("node1/DORINFO1.DEF")}, "/fake/com1"},
      {{"--dropfile=" + dir.file("node1/door32.sys")}, "socket 7"},
      {{"3", "-D", dir.file("node1/door32.sys"), "-D", "/elsewhere"}, "socket 7"},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(run(c.args), presenter::kExitComplete) << c.args[0];
    EXPECT_EQ(opened, std::vector<std::string>{c.line}) << c.args[0];
  }

  // Without either, DOORINFO is missing as before.
  terminal.text.clear();
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_NE(local_text().find("DOORINFO"), std::string::npos);
}

TEST(CommandLine, ThePathOfDIsNoOption) {
  // A path that begins like /L or /? is the door file's: no local mode, no help.
  const char* argv[] = {"door", "-D", "/Local/node1/door32.sys", "--dropfile", "/?x", "/l"};
  const rules::CommandLine line = rules::parse_command_line(6, argv);
  EXPECT_EQ(line.dropfile, "/Local/node1/door32.sys");
  const std::vector<const char*> options = {"door", "-D", "--dropfile", "/l"};
  EXPECT_EQ(line.options, options);
  const int n = static_cast<int>(line.options.size());
  EXPECT_EQ(rules::find_option(n, line.options.data(), "/?", nullptr, 0), 0);
  EXPECT_EQ(rules::find_option(n, line.options.data(), "/L", nullptr, 0), 1) << "a real /l";

  const char* no_value[] = {"door", "-D"};
  EXPECT_FALSE(rules::parse_command_line(2, no_value).dropfile.has_value());

  // So is the value of --charset; the first one given counts.
  const char* charset[] = {"door", "--charset", "/L", "--charset=UTF-8"};
  const rules::CommandLine with_charset = rules::parse_command_line(4, charset);
  EXPECT_EQ(with_charset.charset, "/L");
  const int m = static_cast<int>(with_charset.options.size());
  EXPECT_EQ(rules::find_option(m, with_charset.options.data(), "/L", nullptr, 0), 0);
}

TEST_F(CallerLineTest, StdioInPortsIsStandardOutput) {
  for (const std::string value : {"STDIO", "stdio"}) {
    dir.write("VORLIX.CTL", "[MAIN]\r\nSTRINGANZ=0\r\nDOORINFO=" + dir.file("DORINFO1.DEF") +
                                "\r\n[PORTS]\r\nCOM2=" + value + "\r\n");
    write_door("COM2:", "1");
    opened.clear();
    EXPECT_EQ(run(), presenter::kExitComplete) << value;
    EXPECT_EQ(opened, std::vector<std::string>{"STDIO"}) << value;
  }
}

TEST_F(CallerLineTest, LinuxStyleOptions) {
  write_standard_config();
  write_door("COM1", "1");
  EXPECT_EQ(run({"--help"}), presenter::kExitComplete);
  EXPECT_NE(local_text().find(cp437("CσMMÆ∩D£i∩ε")), std::string::npos) << "the help screen";
  EXPECT_TRUE(opened.empty());

  terminal.text.clear();
  EXPECT_EQ(run({"--version"}), presenter::kExitComplete);
  EXPECT_EQ(local_text(), std::string("vorlix (Vorlix) ") + VORLIX_VERSION + "\n");
  EXPECT_TRUE(opened.empty());

  // Anything else is ignored, as hosts pass node numbers and paths.
  for (const std::string arg : {"-l", "--local", "7", "--helpme"}) {
    opened.clear();
    EXPECT_EQ(run({arg}), presenter::kExitComplete) << arg;
    EXPECT_EQ(opened, std::vector<std::string>{"/fake/com1"}) << arg;
  }
}

TEST_F(CallerLineTest, TheReportTellsEveryEndApart) {
  struct Case {
    std::string name;
    std::function<void()> set_up;
    std::vector<std::string> args;
    std::string ending;
    std::string detail;  // a part of it
  };
  const auto standard = [this] {
    write_standard_config();
    write_door("COM1", "1");
  };
  const Case cases[] = {
      {"complete", standard, {}, "complete", ""},
      {"help", standard, {"/?"}, "help shown", ""},
      {"no configuration",
       [this] { std::filesystem::remove(dir.file("VORLIX.CTL")); },
       {},
       "configuration not found",
       "VORLIX.CTL"},
      {"missing key",
       [this] { dir.write("VORLIX.CTL", "[MAIN]\r\nSTRINGANZ=1\r\n"); },
       {},
       "parameter not found",
       "[MAIN] DOORINFO"},
      {"refused caller",
       [this] {
         write_standard_config();
         write_door("COM1", "0");
       },
       {},
       "graphics mode not supported",
       "line 10 \"0\""},
      {"file to check",
       [this] {
         write_config({{"STRINGANZ", "0"},
                       {"DOORINFO", dir.file("DORINFO1.DEF")},
                       {"FILETOCHECK", dir.file("none-*.flg")}},
                      {});
         write_door("COM1", "1");
       },
       {},
       "file to check not found",
       "none-*.flg"},
      {"port",
       [this] {
         write_standard_config();
         write_door("COM7", "1");
         refuse = {"/dev/ttyS6"};
       },
       {},
       "port not opened",
       "COM7 /dev/ttyS6: "},
      {"carrier",
       [this, standard] {
         standard();
         line->carrier = 0;
       },
       {},
       "carrier dropped",
       ""},
  };
  for (const Case& c : cases) {
    platform.report = {};
    line = std::make_shared<LineLog>();
    refuse.clear();
    c.set_up();
    (void)run(c.args);
    EXPECT_EQ(platform.report.ending, c.ending) << c.name;
    EXPECT_NE(platform.report.detail.find(c.detail), std::string::npos)
        << c.name << ": " << platform.report.detail;
  }
}

TEST_F(CallerLineTest, ACallerGoneInTheMiddleOfAWriteGetsNothingMore) {
  // The same end either way; the log tells a hang-up from a stalled line.
  struct Case {
    int write_error;
    const char* detail;
  };
  const Case cases[] = {
      {doorlink::kCarrierLost, "the caller was gone in the middle of a write"},  // a SIGHUP
      {doorlink::kLineStalled, "the line took nothing for 60 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    platform.report = {};
    clock.pauses.clear();
    line = std::make_shared<LineLog>();
    write_standard_config({StringSection{}, StringSection{}});
    write_door("COM1", "1");
    line->write_error = c.write_error;
    EXPECT_EQ(run(), presenter::kExitFailure);
    EXPECT_TRUE(line->bytes().empty());
    EXPECT_EQ(row_text(screen(), 3).substr(0, 29), cp437(" ■ εRRσR: CÆRRIεR DRσPεD ... "));
    EXPECT_EQ(platform.report.ending, "carrier dropped");
    EXPECT_EQ(platform.report.detail, c.detail);
    // One step was shown, its pause waited; the next carrier test ends it.
    EXPECT_EQ(clock.pauses, (std::vector<std::uint16_t>{100, 1000}));
  }
}

TEST_F(CallerLineTest, ALineThatTakesNothingForTheStallLimitIsACarrierDropped) {
  // A real caller's pseudo-terminal whose other side reads nothing, and the
  // stall limit made short: the door fills the line, waits, and ends as a
  // lost carrier; the line's settings are back afterwards.
  const PtyPair pty;  // its master is never read
  const std::string& slave = pty.slave_path();
  const int observer = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios before{};
  tcgetattr(observer, &before);
  platform.open_line = [](const doorlink::LineTarget& target) {
    return doorlink::open_line(target, doorlink::LineOptions{std::chrono::milliseconds(300)});
  };
  StringSection flood;
  flood.text = std::string(79, 'X');
  flood.delay_colors = "0";
  flood.colours.assign(2000, {"FG_RED", "BG_BLUE"});
  dir.write("VORLIX.CTL", "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=" + dir.file("DORINFO1.DEF") +
                              "\r\n[PORTS]\r\nCOM1=" + slave + "\r\n" + flood.render(1));
  write_door("COM1", "1");
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(platform.report.ending, "carrier dropped");
  EXPECT_EQ(platform.report.detail, "the line took nothing for 300 ms");
  termios after{};
  tcgetattr(observer, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(row_text(screen(), 3).substr(0, 29), cp437(" ■ εRRσR: CÆRRIεR DRσPεD ... "));
  ::close(observer);
}

TEST(LogText, OneLineOfPlainWords) {
  presenter::RunReport report;
  report.config_path = "/bbs/doors/glow/gl\xf6w.CTL";
  report.line = "COM1 /dev/ttyS0";
  report.ending = "parameter not found";
  report.detail = "[STRING_2] DELAY_COLORS";
  EXPECT_EQ(presenter::log_text(report, 1),
            "parameter not found: [STRING_2] DELAY_COLORS; exit 1; config "
            "/bbs/doors/glow/gl\\xf6w.CTL; line COM1 /dev/ttyS0");
}

}  // namespace
}  // namespace vorlix::testing
