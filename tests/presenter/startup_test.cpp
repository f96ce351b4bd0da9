// Start-up: options, numbers, paths, the help screen, the configuration and
// its [MAIN] values, the integrity check.

#include <gtest/gtest.h>

#include "presenter/door_fixture.h"
#include "presenter/exit_codes.h"
#include "rules/numbers.h"
#include "rules/options.h"
#include "rules/paths.h"

namespace vorlix::testing {
namespace {

using rules::find_option;

// Each row is looked up twice, with a buffer and without one, so the result must not depend on
// whether the rest is wanted. In the rows with found 0 the rest is only a filler and is not
// compared.
TEST(FindOption, MatchesCaseInsensitivePrefixesOfAnyArgument) {
  struct Case {
    std::vector<const char*> args;
    const char* option;
    int found;
    const char* rest;
  };
  const Case cases[] = {
      {{"door", "/L"}, "/L", 1, ""},
      {{"door", "/l"}, "/L", 1, ""},
      {{"door", "/Local"}, "/L", 1, "ocal"},
      {{"door", "/LX"}, "/L", 1, "X"},
      {{"door", "x", "/?HELP"}, "/?", 1, "HELP"},
      {{"door", "/"}, "/L", 0, ""},
      {{"door", "-L"}, "/L", 0, ""},
      {{"/L"}, "/L", 0, ""},  // the program path is not an option
      {{"door"}, "/?", 0, ""},
      {{"door", "/k", "/lA", "/lB"}, "/L", 1, "A"},  // the first match gives the rest
  };
  for (const auto& c : cases) {
    char rest[64] = "unset";
    const int found =
        find_option(static_cast<int>(c.args.size()), c.args.data(), c.option, rest, sizeof rest);
    EXPECT_EQ(found, c.found) << c.args.back() << " " << c.option;
    if (found) {
      EXPECT_STREQ(rest, c.rest);
    }
    EXPECT_EQ(find_option(static_cast<int>(c.args.size()), c.args.data(), c.option, nullptr, 0),
              c.found);
  }
}

// The rest of "/LOCAL-TESTING" after "/L" is "OCAL-TESTING". Size 4 leaves room for "OCA" and the
// terminating zero at index 3, so the "t" of "unset" at index 4 must survive. With size 0 the
// option is still reported as found.
TEST(FindOption, TheRestIsCutToItsBuffer) {
  const std::vector<const char*> args = {"door", "/LOCAL-TESTING"};
  char rest[8] = "unset";
  ASSERT_EQ(find_option(2, args.data(), "/L", rest, 4), 1);
  EXPECT_STREQ(rest, "OCA");
  EXPECT_STREQ(rest + 4, "t") << "nothing written past the size given";
  EXPECT_EQ(find_option(2, args.data(), "/L", rest, 0), 1);
  EXPECT_STREQ(rest, "OCA") << "size 0: nothing written";
}

// Reading stops at the first character that is no digit, and a sign must touch its number, so "-
// 3" gives 0. Larger values keep their low 16 bits as a signed number: 65537 - 65536 = 1 and 99999
// - 131072 = -31073.
TEST(ToInt16, ReadsLikeTheStandardConversionAndWraps) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"7", 7},     {" 7", 7},  {"\t+12x", 12}, {"-3", -3},        {"abc", 0},
      {"", 0},      {"- 3", 0}, {"3 ANSI", 3},  {"32767", 32767},  {"32768", -32768},
      {"65537", 1}, {"-1", -1}, {"0012", 12},   {"99999", -31073}, {"\n 5", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::to_int16(c.text), c.value) << c.text;
}

// Only the last extension of the file name is replaced: "a.b.c" becomes "a.b.CTL". A dot in a
// folder name does not count, and a name that merely begins with a dot has no extension, so ".CTL"
// is added to it. The capitals of the program's name are kept.
TEST(Paths, ConfigurationLiesBesideTheProgram) {
  struct Case {
    const char* program;
    const char* config;
  };
  const Case cases[] = {
      {"/opt/doors/VORLIX.EXE", "/opt/doors/VORLIX.CTL"},
      {"/opt/doors/vorlix", "/opt/doors/vorlix.CTL"},
      {"/x/y", "/x/y.CTL"},
      {"/x/y.sh", "/x/y.CTL"},
      {"/x.d/y", "/x.d/y.CTL"},
      {"/x/.hidden", "/x/.hidden.CTL"},
      {"/x/y.", "/x/y.CTL"},
      {"/x/a.b.c", "/x/a.b.CTL"},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::configuration_path(c.program), c.config);
}

TEST(Paths, ProgramPathIsAbsoluteWithoutResolvingLinks) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The relative path is joined to the current folder as it stands; the "./" is not tidied away.
  EXPECT_EQ(rules::resolve_program_path("./door"), dir.path().string() + "/./door");
  EXPECT_EQ(rules::resolve_program_path("/abs/door"), "/abs/door");
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  // The checks above are EXPECTs, which go on after a failure, so this line is still reached.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(rules::resolve_program_path("sh").find('/'), 0U) << "found on PATH";
  // A bare name that PATH does not have falls back to the running executable, here the test
  // program itself.
  EXPECT_EQ(rules::resolve_program_path("no-such-program-anywhere"),
            std::filesystem::read_symlink("/proc/self/exe").string());
}

// DOS names have no case: a file named in other capitals is found in its
// folder, the exact name first and else the first variant in byte order;
// only regular files count, and the folders must be written as they are.
TEST(Paths, AFileIsFoundWhateverTheCaseOfItsName) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("Node"));
  const auto in = [&](const std::string& name) { return dir.file("Node/" + name); };
  write_file(in("dorinfo1.def"), "");
  EXPECT_EQ(rules::file_of_any_case(in("DORINFO1.DEF")), in("dorinfo1.def")) << "one variant";
  EXPECT_EQ(rules::file_of_any_case(in("dorinfo1.def")), in("dorinfo1.def")) << "exact";
  // Capitals come before small letters in byte order ("D" is 0x44, "d" is 0x64), so this file,
  // though written later, is the first variant. The test needs a file system that tells the two
  // names apart.
  write_file(in("DorInfo1.Def"), "");
  EXPECT_EQ(rules::file_of_any_case(in("DORINFO1.DEF")), in("DorInfo1.Def"))
      << "two variants: the first in byte order";
  EXPECT_EQ(rules::file_of_any_case(in("dorinfo1.def")), in("dorinfo1.def"))
      << "the exact name wins over an earlier variant";
  EXPECT_EQ(rules::file_of_any_case(dir.file("NODE/DORINFO1.DEF")), dir.file("NODE/DORINFO1.DEF"))
      << "a folder in the wrong case is not looked for";
  // When nothing matches, the name comes back as it was asked for, so a result alone does not say
  // that the file exists.
  EXPECT_EQ(rules::file_of_any_case(in("DORINFO2.DEF")), in("DORINFO2.DEF")) << "none";

  std::filesystem::create_directory(in("A.CTL"));
  std::filesystem::create_symlink(in("nowhere"), in("a.Ctl"));
  EXPECT_EQ(rules::file_of_any_case(in("a.ctl")), in("a.ctl")) << "a folder, a dangling link";
  // A relative link target is resolved from the folder of the link, so this one reaches
  // Node/dorinfo1.def, a regular file.
  std::filesystem::create_symlink("dorinfo1.def", in("a.ctL"));
  EXPECT_EQ(rules::file_of_any_case(in("a.ctl")), in("a.ctL")) << "a link to a file counts";

  write_file(in("\xC9T\xC9.CTL"), "");  // the letters above 127 are compared exactly
  EXPECT_EQ(rules::file_of_any_case(in("\xC9t\xC9.ctl")), in("\xC9T\xC9.CTL"));
  // 0xE9 and 0xC9 differ only in the bit 0x20 that separates small and capital ASCII letters.
  // Folding that bit for all bytes would wrongly find the file here, so the name must come back
  // unchanged.
  EXPECT_EQ(rules::file_of_any_case(in("\xE9T\xE9.CTL")), in("\xE9T\xE9.CTL"));

  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.file("Node"));
  EXPECT_EQ(rules::file_of_any_case("DORINFO1.dEF"), "DorInfo1.Def") << "no folder: the current";
  std::filesystem::current_path(cwd);
}

// Has no SetUp of its own: a test that gets as far as the door file writes it, and the others show
// that the run ends before it is needed.
class StartupTest : public DoorTest {};

TEST_F(StartupTest, HelpComesFirstWhereverTheOptionIs) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, {"x", "/?HELP"}, {"/L", "/?"}}) {
    // The terminal collects text over several runs, so it is emptied before each one to let the
    // whole output be compared.
    terminal.text.clear();
    EXPECT_EQ(run(args), presenter::kExitComplete);
    EXPECT_EQ(local_text(), "\n\n           " + cp437(" Vorlix V1.2 ßY THε VσR£IX TεÆM ") +
                                "\n\n    " + cp437("...>> ßUI£T WITH CMÆKε Æ∩D C++20 <<...") +
                                "\n\n\n " + cp437(" CσMMÆ∩D£i∩ε: VORLIX  [OPTiONS] ") + "\n\n " +
                                cp437(" [σPTiσ∩S] >> /L       ƒσR £σCÆ£ TεSTi∩G ") + "\n\n");
  }
  EXPECT_TRUE(clock.pauses.empty()) << "no configuration needed, no pause";
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(console.attribute(), 0x07);
}

TEST_F(StartupTest, HelpTextIsWhiteOnBlueAndItsIndentsStayPlain) {
  ASSERT_EQ(run({"/?"}), 0);
  // The title stands on row 3 from column 12, after 11 plain blanks.
  EXPECT_EQ(screen().at(11, 3), (console::Cell{' ', 0x07}));
  EXPECT_EQ(screen().at(12, 3), (console::Cell{' ', 0x1F}));
  // The attribute 0x1F is bright white (15) on blue (1), and 0x07 is the usual grey on black. The
  // title's own leading blank is coloured too, which puts its first letter on column 13.
  EXPECT_EQ(screen().at(13, 3), (console::Cell{'V', 0x1F}));
  EXPECT_EQ(screen().at(4, 5), (console::Cell{' ', 0x07}));
  EXPECT_EQ(screen().at(5, 5), (console::Cell{'.', 0x1F}));
  // The three line feeds after row 5 lead to row 8. The 33 characters are one plain indent and the
  // 32 of the coloured text.
  EXPECT_EQ(row_text(screen(), 8).substr(0, 33), " " + cp437(" CσMMÆ∩D£i∩ε: VORLIX  [OPTiONS] "));
  EXPECT_EQ(screen().at(1, 10).attr, 0x07);
  EXPECT_EQ(screen().at(2, 10).attr, 0x1F);
}

TEST_F(StartupTest, AChangedProgramFileEndsTheRunBeforeAnything) {
  platform.program_intact = [] { return false; };
  // The help option would otherwise end with kExitComplete, so the failure code shows that the
  // integrity check comes even before the help.
  EXPECT_EQ(run({"/?"}), presenter::kExitFailure);
  EXPECT_EQ(local_text(), "\n" + cp437(" ■ εRRσR: PRσGRÆM ƒI£ε HÆS ßεε∩ CHÆ∩GεD ... ") + "\n");
  EXPECT_EQ(clock.pauses, std::vector<std::uint16_t>{1000});
}

TEST_F(StartupTest, NoConfigurationFileEndsTheRun) {
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(local_text(), "\n" + cp437(" ■ εRRσR: Cσ∩ƒIGƒI£ε WÆS∩'T ƒσU∩D ... ") + "\n");
  EXPECT_EQ(clock.pauses, std::vector<std::uint16_t>{1000});
  EXPECT_EQ(console.attribute(), 0x07);
  // The message stands white on blue on the row below where the cursor was.
  EXPECT_EQ(screen().at(1, 2), (console::Cell{' ', 0x1F}));
  // 0xFE is the square of the message in code page 437; it follows the coloured blank on column 1.
  EXPECT_EQ(screen().at(2, 2), (console::Cell{0xFE, 0x1F}));
}

TEST_F(StartupTest, AFolderNamedLikeTheConfigurationDoesNotCount) {
  std::filesystem::create_directory(dir.file("VORLIX.CTL"));
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_NE(local_text().find(cp437("Cσ∩ƒIGƒI£ε WÆS∩'T ƒσU∩D")), std::string::npos);
}

// A platform may name the configuration itself (vorlix-preview does): then
// that file is read, under any name, and not the one beside the program.
TEST_F(StartupTest, AConfigurationNamedByThePlatformIsReadInstead) {
  write_standard_config();
  write_door("COM1", "1");
  std::filesystem::rename(dir.file("VORLIX.CTL"), dir.file("show.ini"));
  // This run must fail, or the later success would not prove that config_path made the difference.
  EXPECT_EQ(run(), presenter::kExitFailure);  // none beside the program
  platform.config_path = dir.file("show.ini");
  terminal.text.clear();
  EXPECT_EQ(run(), presenter::kExitComplete) << local_text();
  EXPECT_NE(line->bytes().find("Hello"), std::string::npos);
}

TEST_F(StartupTest, TheConfigurationMayBeNamedInAnyCase) {
  write_standard_config();
  write_door("COM1", "1");
  std::filesystem::rename(dir.file("VORLIX.CTL"), dir.file("vorlix.ctl"));
  EXPECT_EQ(run(), presenter::kExitComplete) << local_text();
  // The exit code alone would not show that the sections were run, so the string is also looked
  // for in what the caller received.
  EXPECT_NE(line->bytes().find("Hello"), std::string::npos);
}

// Only the fixed text is converted to code page 437; the key is plain ASCII and goes in as it is.
// The presentation tests have a copy of this text, so a change of the message must be made in
// both.
std::string parameter_message(const std::string& key) {
  return "\n" + cp437(" ■ εRRσR: PÆRÆMεTεR > ") + key +
         cp437(" < ∩σT £σU∩D I∩ THE Cσ∩ƒIGƒI£ε ... ") + "\n";
}

TEST_F(StartupTest, RequiredMainValuesAreReportedInOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> main;
    std::string missing;
  };
  // STRINGANZ is asked for first, even when DOORINFO is there. The last row shows that keys match
  // in any case, and that a missing DOORINFO is reported although FILETOCHECK is given.
  const Case cases[] = {
      {{}, "STRINGANZ"},
      {{{"DOORINFO", "x"}}, "STRINGANZ"},
      {{{"STRINGANZ", "1"}}, "DOORINFO"},
      {{{"stringanz", "1"}, {"FILETOCHECK", "x"}}, "DOORINFO"},
  };
  for (const auto& c : cases) {
    terminal.text.clear();
    write_config(c.main, {});
    EXPECT_EQ(run(), presenter::kExitFailure) << c.missing;
    EXPECT_EQ(local_text(), parameter_message(c.missing));
  }
  // The list of opened lines is not cleared between the cases, so this one check covers them all.
  EXPECT_TRUE(opened.empty()) << "the door file is never reached";
}

TEST_F(StartupTest, OptionalValuesMayBeAbsentAndShortValuesRun) {
  write_door("COM0", "1");
  // STRINGANZ= is present and empty: no message, no section.
  write_config({{"STRINGANZ", ""}, {"DOORINFO", dir.file("DORINFO1.DEF")}}, {});
  EXPECT_EQ(run(), presenter::kExitComplete);
  // The exact comparison with an empty text rules out a message about any absent optional value.
  EXPECT_EQ(local_text(), "");
}

TEST_F(StartupTest, StringCountIsCutToFourCharactersAndReadAsANumber) {
  write_door("COM0", "1");
  struct Case {
    std::string value;
    int sections_run;
  };
  // Five digits keep four: "00001" reads as 0 sections, not 1.
  const Case cases[] = {{"00001", 0}, {"abc", 0}, {"-3", 0}, {" 1", 1}, {"1x", 1}};
  for (const auto& c : cases) {
    // Pauses add up over runs, and their number is what tells below whether the section ran.
    clock.pauses.clear();
    write_config({{"STRINGANZ", c.value}, {"DOORINFO", dir.file("DORINFO1.DEF")}},
                 {StringSection{}});
    EXPECT_EQ(run(), presenter::kExitComplete) << c.value;
    // The default section has two colour steps, each with a pause, and one more pause follows the
    // section, which makes 3. Here sections_run only serves as yes or no, so a row with a count
    // above 1 would need another formula.
    EXPECT_EQ(clock.pauses.size(), c.sections_run ? 3U : 0U) << c.value;
  }
}

}  // namespace
}  // namespace vorlix::testing
