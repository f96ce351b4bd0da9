// The door checks: graphics mode, file to check, port choice, the opening
// of the remote line and the start clear.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "presenter/door_fixture.h"
#include "presenter/exit_codes.h"

namespace vorlix::testing {
namespace {

// This is the whole local output of a refused run, with a newline before and after it. The tests
// compare for equality, so anything else printed would fail them.
const std::string kGraphicsMessage =
    "\n" + cp437(" ■ THIS PRσGRÆMM DσεS∩'T SUPPσRT -- only ÆSC / only ÆVÆTÆR ... ") + "\n";
const std::string kFileToCheckMessage =
    "\n" + cp437(" ■ MεSSÆGε: ƒI£εTσCHεCK WÆS∩'T ƒσU∩D ... ") + "\n";

class DoorChecksTest : public DoorTest {
 protected:
  // No sections means STRINGANZ=0, so an accepted run ends once the checks and the opening are
  // done. No door file is written here; a test writes its own or relies on there being none.
  void SetUp() override { write_standard_config({}); }
};

TEST_F(DoorChecksTest, GraphicsModeMustBeOneOrThree) {
  struct Case {
    std::string line;
    bool accepted;
  };
  // The number at the start of the line decides: blanks before it and words after it are passed
  // over, so " 3" and "3 ANSI" both count as 3. Only 16 bits of it are kept, and 65539 is 65536 +
  // 3, so it is accepted as 3.
  const Case cases[] = {{"1", true},   {"3", true},   {" 3", true},   {"3 ANSI", true},
                        {"0", false},  {"2", false},  {"4", false},   {"", false},
                        {"GR", false}, {"-1", false}, {"65539", true}};
  for (const auto& c : cases) {
    terminal.text.clear();
    clock.pauses.clear();
    opened.clear();
    write_door("COM1", c.line);
    const int code = run({"/L"});  // local mode excuses nothing
    if (c.accepted) {
      EXPECT_EQ(code, presenter::kExitComplete) << "'" << c.line << "'";
      EXPECT_EQ(opened, std::vector<std::string>{"/dev/null"});
    } else {
      EXPECT_EQ(code, presenter::kExitFailure) << "'" << c.line << "'";
      EXPECT_EQ(local_text(), kGraphicsMessage);
      EXPECT_EQ(clock.pauses, std::vector<std::uint16_t>{2000});
      EXPECT_TRUE(opened.empty());
    }
  }
}

TEST_F(DoorChecksTest, AMissingOrShortDoorFileGivesTheGraphicsMessage) {
  // Only the configuration exists at this point, so DOORINFO names a file that is not there. It
  // ends with the same message as a graphics mode that is refused.
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(local_text(), kGraphicsMessage);
  terminal.text.clear();
  dir.write("DORINFO1.DEF", door_file("COM1", "1", 9));  // no tenth line
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(local_text(), kGraphicsMessage);
}

TEST_F(DoorChecksTest, TheDoorFileMayBeNamedInAnyCase) {
  dir.write("dorinfo1.def", door_file("COM1", "1"));
  EXPECT_EQ(run(), presenter::kExitComplete) << "DORINFO1.DEF is configured" << local_text();
  // The device and not /dev/null shows that the port was really read from the file with the
  // lower-case name.
  EXPECT_EQ(opened, std::vector<std::string>{"/fake/com1"});
}

TEST_F(DoorChecksTest, PortChoice) {
  struct Case {
    std::string port_line;
    std::vector<std::string> options;
    std::string device;
  };
  // A port that is not COM in capitals with a number from 1 up makes the call local, and so does
  // an option beginning with /L in either case. COM1 is mapped by [PORTS]; COM2 is not and becomes
  // /dev/ttyS1, its number less one.
  const Case cases[] = {
      {"COM0", {}, "/dev/null"},
      {"COM1", {"/L"}, "/dev/null"},
      {"COM1", {"/local"}, "/dev/null"},
      {"com1", {}, "/dev/null"},
      {"NUL", {}, "/dev/null"},
      {"", {}, "/dev/null"},
      {"COM1", {}, "/fake/com1"},
      {"COM2", {}, "/dev/ttyS1"},
      // A trailing colon, as DOS writes a device name, names the same port.
      {"COM1:", {}, "/fake/com1"},
      {"COM2:", {}, "/dev/ttyS1"},
      {"COM0:", {}, "/dev/null"},
  };
  for (const auto& c : cases) {
    opened.clear();
    refuse.clear();
    write_door(c.port_line, "1");
    const int code = run(c.options);
    EXPECT_EQ(code, presenter::kExitComplete) << c.port_line;
    EXPECT_EQ(opened, std::vector<std::string>{c.device}) << c.port_line;
  }
}

TEST_F(DoorChecksTest, PortsKeysMayCarryTheColon) {
  // Without its key COM3 would fall back to /dev/ttyS2, so /fake/com3 proves that the key written
  // with a colon was found for both spellings of the port.
  dir.write("VORLIX.CTL", "[MAIN]\r\nSTRINGANZ=0\r\nDOORINFO=" + dir.file("DORINFO1.DEF") +
                              "\r\n[PORTS]\r\nCOM3:=/fake/com3\r\n");
  for (const char* port : {"COM3", "COM3:"}) {
    opened.clear();
    write_door(port, "1");
    EXPECT_EQ(run(), presenter::kExitComplete) << port;
    EXPECT_EQ(opened, std::vector<std::string>{"/fake/com3"}) << port;
  }
}

TEST_F(DoorChecksTest, APortThatCannotBeOpenedIsNamed) {
  write_door("COM7", "3");
  // COM7 has no key in [PORTS] and becomes /dev/ttyS6. The message names the port as the door file
  // gives it and not the device.
  refuse.push_back("/dev/ttyS6");
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(local_text(), "\n" + cp437(" ■ εRRσR: CσU£D∩'T σPε∩ CσMPσRT >> COM7 << ... ") + "\n");
  EXPECT_EQ(clock.pauses, std::vector<std::uint16_t>{1000});
  EXPECT_TRUE(line->events.empty());

  // A longer line is cut to seven characters; COM1ABC names no device.
  terminal.text.clear();
  opened.clear();
  write_door("COM1ABCDEF", "3");
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_NE(local_text().find(">> COM1ABC <<"), std::string::npos);
  EXPECT_TRUE(opened.empty());
}

TEST_F(DoorChecksTest, LocalModeNeverTestsTheCarrier) {
  // One section replaces the empty configuration from SetUp, so the run has a step to show and
  // would have occasion to test the carrier.
  write_standard_config();
  write_door("COM0", "1");
  // On a device this value ends the run as a dropped carrier. The run must complete and the count
  // stay at 0, so the line is not even asked.
  line->carrier = 0;
  EXPECT_EQ(run(), presenter::kExitComplete);
  EXPECT_EQ(line->carrier_tests, 0);
}

TEST_F(DoorChecksTest, FileToCheck) {
  write_door("COM0", "1");
  std::filesystem::create_directory(dir.file("flags"));
  std::filesystem::create_directory(dir.file("empty"));
  dir.write("flags/.hidden", "");
  dir.write("node1.FLG", "");
  dir.write("[x]\\y.FLG", "");  // brackets and a backslash in a name
  struct Case {
    std::string value;
    bool found;
  };
  // An empty value means no check at all. "[n]ode1.FLG" would match node1.FLG if brackets were a
  // set, and "[x]y*" would match if the backslash only quoted the y; both must fail.
  const Case cases[] = {
      {dir.file("flags"), true},
      {dir.file("flags/.hidden"), true},
      {dir.file("*.FLG"), true},
      {dir.file("node?.FLG"), true},
      {dir.file("flags/*"), true},
      {dir.file("*.XYZ"), false},
      {dir.file("empty/*"), false},
      {dir.file("missing"), false},
      {dir.file("[n]ode1.FLG"), false},
      {"", true},
      {dir.file("empty/."), true},
      // Only * and ? are wildcards: brackets and backslashes stand for
      // themselves.
      {dir.file("[x]\\y.FLG"), true},
      {dir.file("[x]*"), true},
      {dir.file("?x]\\?.FLG"), true},
      {dir.file("[x]y*"), false},
  };
  for (const auto& c : cases) {
    terminal.text.clear();
    write_config(
        {{"STRINGANZ", "0"}, {"DOORINFO", dir.file("DORINFO1.DEF")}, {"FILETOCHECK", c.value}}, {});
    const int code = run();
    EXPECT_EQ(code, c.found ? presenter::kExitComplete : presenter::kExitFailure) << c.value;
    if (!c.found) {
      EXPECT_EQ(local_text(), kFileToCheckMessage) << c.value;
    }
  }
}

// A wildcard never matches "." or "..", in any component, with or without a
// trailing slash; a component written out in full still does.
TEST_F(DoorChecksTest, FileToCheckWildcardsPassOverTheDotEntries) {
  write_door("COM0", "1");
  // The tree has an empty folder, one with only a hidden file, one with a folder inside it and one
  // with a plain file, so each pattern below has one clear answer.
  for (const char* folder : {"empty", "hidden", "nest", "nest/a", "files"})
    std::filesystem::create_directory(dir.file(folder));
  dir.write("hidden/.flag", "");
  dir.write("nest/a/b", "");
  dir.write("files/x", "");
  struct Case {
    std::string value;
    bool found;
  };
  const Case cases[] = {
      {"empty/*", false},
      {"empty/*/", false},
      {"empty/.*", false},
      {"empty/.*/", false},
      {"empty/?", false},
      {"empty/?\?/", false},
      {"empty/*/../nest", false},
      {"empty/.?/nest", false},
      {"hidden/*", true},
      {"hidden/.*", true},
      {"hidden/*/", false},
      {"hidden/.*/", false},
      {"files/*/", false},
      {"nest/*/", true},
      {"nest/*/b", true},
      {"nest/?/b", true},
      {"nest/*/*", true},
      {"nest/*/*/", false},
      {"nest/*/.*", false},
      {"nest/*/../a/b", true},
      {"*/", true},
      {"*/a/", true},
      {"*/*/", true},
      {"*/*/*/", false},
      {"empty/.", true},
      {"empty/..", true},
      {"empty/../nest/./a", true},
  };
  for (const auto& c : cases) {
    terminal.text.clear();
    write_config({{"STRINGANZ", "0"},
                  {"DOORINFO", dir.file("DORINFO1.DEF")},
                  {"FILETOCHECK", dir.file(c.value)}},
                 {});
    EXPECT_EQ(run(), c.found ? presenter::kExitComplete : presenter::kExitFailure) << c.value;
  }
}

TEST_F(DoorChecksTest, FileToCheckIsNeverGivenToAShell) {
  write_door("COM0", "1");
  const std::string marker = dir.file("marker");
  // A shell would run the touch and create the marker. Taken literally, the value names a file
  // that does not exist, so the run must fail and leave no marker.
  write_config({{"STRINGANZ", "0"},
                {"DOORINFO", dir.file("DORINFO1.DEF")},
                {"FILETOCHECK", "$(touch " + marker + ")"}},
               {});
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(DoorChecksTest, StartClearOnlyForACapitalY) {
  struct Case {
    std::string value;
    bool clears;
  };
  // Only the first letter is looked at, and it must be a capital: "YES" clears, "y" does not.
  const Case cases[] = {{"Y", true}, {"YES", true}, {"y", false}, {"N", false}, {"", false}};
  write_door("COM1", "1");
  for (const auto& c : cases) {
    // The same log serves all the runs. Since the test looks at how the bytes start, it would
    // otherwise keep seeing the output of the first run.
    line->events.clear();
    write_config(
        {{"STRINGANZ", "0"}, {"DOORINFO", dir.file("DORINFO1.DEF")}, {"STARTCLS", c.value}}, {});
    ASSERT_EQ(run(), presenter::kExitComplete);
    EXPECT_EQ(line->bytes().starts_with("\x1b[2J"), c.clears) << "'" << c.value << "'";
  }
}

}  // namespace
}  // namespace vorlix::testing
