// The real program, installed in a folder of its own: where it finds its
// configuration, the help screen, the integrity check, and what a
// non-terminal standard output shows.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/installed_door.h"

namespace vorlix::testing {
namespace {

const std::string kNoConfig = "\n ■ εRRσR: Cσ∩ƒIGƒI£ε WÆS∩'T ƒσU∩D ... \n";
const std::string kHelp =
    "\n\n            Vorlix V1.2 ßY THε VσR£IX TεÆM \n\n    ...>> ßUI£T WITH CMÆKε Æ∩D C++20 <<..."
    "\n\n\n  CσMMÆ∩D£i∩ε: VORLIX  [OPTiONS] \n\n  [σPTiσ∩S] >> /L       ƒσR £σCÆ£ TεSTi∩G \n\n";

std::string local_config(const InstalledDoor& door, const std::string& text = "Hi") {
  door.write_door_file("COM0", "1");
  return InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n", "",
                               string_section(1, text, 1, 1, {{"FG_RED", "BG_BLACK"}}));
}

TEST(DoorProgram, WithoutItsConfigurationItSaysSoInPlainText) {
  InstalledDoor door;
  const auto r = door.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kNoConfig);
}

TEST(DoorProgram, RunsWithTheConfigurationBesideIt) {
  InstalledDoor door;
  door.write_config(local_config(door, "Glow"));
  const auto r = door.run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Glow") << "console text arrives as text; colours and moves write nothing";
}

TEST(DoorProgram, AnotherNameReadsAnotherConfiguration) {
  InstalledDoor door("y");
  door.dir().write("VORLIX.CTL", local_config(door));
  EXPECT_EQ(door.run().out, kNoConfig) << "y reads y.CTL, not VORLIX.CTL";
  door.write_config(local_config(door, "Why"));
  EXPECT_EQ(door.run().out, "Why");
}

// DOS names have no case: a door started as glow finds glow.ctl for its
// glow.CTL, and the door file in small letters for DORINFO1.DEF.
TEST(DoorProgram, NamesInSmallLettersServeAsOnDos) {
  InstalledDoor door("glow");
  const std::string config = local_config(door, "Small");
  std::filesystem::rename(door.dir().file("DORINFO1.DEF"), door.dir().file("dorinfo1.def"));
  door.dir().write("glow.ctl", config);
  const auto r = door.run();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "Small");
}

TEST(DoorProgram, ALinkReadsTheConfigurationBesideTheLink) {
  InstalledDoor door;
  door.write_config(local_config(door, "Target"));
  TempDir elsewhere;
  const auto link = elsewhere.file("z");
  std::filesystem::create_symlink(door.path(), link);
  elsewhere.write("z.CTL", local_config(door, "Link"));
  auto o = door.options();
  o.program = link;
  EXPECT_EQ(run_process(o).out, "Link");
}

TEST(DoorProgram, FoundOnThePathItReadsTheConfigurationThere) {
  InstalledDoor door("y");
  door.write_config(local_config(door, "OnPath"));
  TempDir elsewhere;
  auto o = door.options();
  o.argv0 = "y";
  o.cwd = elsewhere.path().string();
  const std::string old_path = getenv("PATH");
  setenv("PATH", (door.dir().path().string() + ":" + old_path).c_str(), 1);
  const auto r = run_process(o);
  setenv("PATH", old_path.c_str(), 1);
  // The door file is named relative to the current folder: it is not there.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("SUPPσRT"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Cσ∩ƒIGƒI£ε"), std::string::npos) << "the configuration was found";
}

TEST(DoorProgram, HelpWhereverItIsAskedEvenWithoutConfiguration) {
  InstalledDoor door;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, {"x", "/?HELP"}, {"/L", "/?"}, {"/l", "/?", "/x"}}) {
    const auto r = door.run(args);
    EXPECT_EQ(r.exit_code, 0) << args.back();
    EXPECT_EQ(r.out, kHelp) << args.back();
  }
}

TEST(DoorProgram, ACopyPassesTheIntegrityCheckAndAChangedByteFailsIt) {
  InstalledDoor door;
  ASSERT_EQ(door.run({"/?"}).out, kHelp);

  // Change one byte of the help screen's own text in the program file.
  std::string bytes = read_file(door.path());
  const auto at = bytes.find("Vorlix V1.2");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'W';
  write_file(door.path(), bytes);
  const auto r = door.run({"/?"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\n ■ εRRσR: PRσGRÆM ƒI£ε HÆS ßεε∩ CHÆ∩GεD ... \n");

  // The byte put back, the door runs again (integrity_test.cpp has the rest).
  bytes[at] = 'V';
  write_file(door.path(), bytes);
  EXPECT_EQ(door.run({"/?"}).exit_code, 0);
}

TEST(DoorProgram, AMissingKeyIsNamedOnStandardOutput) {
  InstalledDoor door;
  door.write_config(InstalledDoor::config("STRINGANZ=1\r\n", "", ""));
  const auto r = door.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\n ■ εRRσR: PÆRÆMεTεR > DOORINFO < ∩σT £σU∩D I∩ THE Cσ∩ƒIGƒI£ε ... \n");
}

}  // namespace
}  // namespace vorlix::testing
