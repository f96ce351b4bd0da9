// vorlix-preview as an operator runs it, in a temporary folder holding a
// configuration: the GIF's frames and delays against the configuration, its
// last frame against the PNG, the door's own failures, and where relative
// paths are taken from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "decode.h"
#include "support/door_files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::picture_test {
namespace {

using picture::Rgb;
using Outcome = testing::ProcessResult;

const std::string kExamples = std::string(VORLIX_SOURCE_DIR) + "/examples";

class Preview : public ::testing::Test {
 protected:
  Outcome preview(const std::string& args) {
    return vorlix::testing::run_program(dir.path().string(),
                                        vorlix::testing::program_path("vorlix-preview"),
                                        vorlix::testing::words(args));
  }
  void copy_examples(const std::string& folder = "") const {
    if (!folder.empty()) std::filesystem::create_directory(dir.file(folder));
    for (const char* name : {"vorlix.CTL", "DORINFO1.DEF"})
      std::filesystem::copy_file(kExamples + "/" + name,
                                 dir.file(folder.empty() ? name : folder + "/" + name));
  }

  vorlix::testing::TempDir dir;
};

// The example's sections, as its configuration gives them.
struct Section {
  int colors;
  int delay_colors;
  int delay_strings;
};
constexpr Section kExampleSections[] = {
    {11, 70, 200}, {9, 60, 200}, {5, 90, 150}, {6, 80, 200}, {5, 120, 1200}};

bool all_black(const RgbImage& image) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (!(image.at(x, y) == Rgb{0, 0, 0})) return false;
  return true;
}

bool row_has(const RgbImage& image, int cell_row, Rgb colour) {
  for (int y = 16 * cell_row; y < 16 * cell_row + 16; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.at(x, y) == colour) return true;
  return false;
}

TEST_F(Preview, TheExampleBecomesAFrameForEveryColourStep) {
  copy_examples();
  const Outcome r = preview("vorlix.CTL --gif show.gif --png last.png");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");  // the strings are in the pictures, not on standard output
  EXPECT_EQ(r.err, "");

  // Each step stands for DELAY_COLORS; a section's last step also for its
  // DELAY_STRINGS, which follows at once.
  std::vector<int> delays;
  for (const Section& s : kExampleSections) {
    for (int m = 1; m < s.colors; ++m) delays.push_back(s.delay_colors / 10);
    delays.push_back((s.delay_colors + s.delay_strings) / 10);
  }
  const auto movie = read_gif(dir.file("show.gif"));
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->width, 640);
  EXPECT_EQ(movie->height, 400);
  EXPECT_EQ(movie->loop_count, 0);
  EXPECT_TRUE(movie->only_do_not_dispose);
  EXPECT_EQ(movie->delays_cs, delays);
  ASSERT_EQ(movie->screens.size(), 36U);

  // The first step is FG_BLACK on BG_BLACK (after STARTCLS): all black.
  // The second draws the first string (row 7) in blue.
  EXPECT_TRUE(all_black(movie->screens[0]));
  EXPECT_TRUE(row_has(movie->screens[1], 6, Rgb{0x00, 0x00, 0xAA}));
  EXPECT_FALSE(row_has(movie->screens[1], 9, Rgb{0xAA, 0x00, 0x00}));
  // The last: the fifth string yellow on red at row 19, the first white.
  const auto last = read_png(dir.file("last.png"));
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, movie->screens.back()) << first_difference(*last, movie->screens.back());
  EXPECT_TRUE(row_has(*last, 18, Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_TRUE(row_has(*last, 18, Rgb{0xAA, 0x00, 0x00}));
  EXPECT_TRUE(row_has(*last, 6, Rgb{0xFF, 0xFF, 0xFF}));
}

TEST_F(Preview, ADoorSysAndCharsetUtf8GiveTheSamePicture) {
  copy_examples();
  ASSERT_EQ(preview("vorlix.CTL --png dorinfo.png").exit_code, 0);
  std::string config = vorlix::testing::read_file(dir.file("vorlix.CTL"));
  config.replace(config.find("DOORINFO=DORINFO1.DEF"), 21, "DOORINFO=DOOR.SYS\nCHARSET=UTF-8");
  dir.write("vorlix.CTL", config);
  dir.write("DOOR.SYS", vorlix::testing::door_sys("COM1:", "GR"));
  const Outcome r = preview("vorlix.CTL --png door_sys.png");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto a = read_png(dir.file("dorinfo.png"));
  const auto b = read_png(dir.file("door_sys.png"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b) << first_difference(*a, *b);

  // A graphics mode the door refuses ends it as it ends a call.
  dir.write("DOOR.SYS", vorlix::testing::door_sys("COM1:", "NG"));
  const Outcome refused = preview("vorlix.CTL --png refused.png");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.out.find("only \u00c6SC / only \u00c6V\u00c6T\u00c6R"), std::string::npos)
      << refused.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("refused.png")));
}

TEST_F(Preview, DelaysAreRoundedWithAShortestAndPausesWithoutStepsJoinTheFrameBefore) {
  dir.write("DORINFO1.DEF", "a\nb\nc\nCOM1\ne\nf\ng\nh\ni\n1\n");
  dir.write("show.CTL",
            "[MAIN]\nSTRINGANZ=3\nDOORINFO=DORINFO1.DEF\n"
            "[STRING_1]\nDELAY_COLORS=14\nSTRING=one\nCOLORS=2\nXPOS=1\nYPOS=1\n"
            "FGCOLOR_1=FG_RED\nBGCOLOR_1=BG_BLACK\nFGCOLOR_2=FG_WHITE\nBGCOLOR_2=BG_BLUE\n"
            "DELAY_STRINGS=100\n"
            "[STRING_2]\nDELAY_COLORS=5\nSTRING=never\nCOLORS=0\nXPOS=1\nYPOS=2\n"
            "DELAY_STRINGS=50\n"
            "[STRING_3]\nDELAY_COLORS=1000\nSTRING=three\nCOLORS=1\nXPOS=5\nYPOS=3\n"
            "FGCOLOR_1=FG_YELLOW\nBGCOLOR_1=BG_BLACK\nDELAY_STRINGS=0\n");
  const Outcome r = preview("show.CTL --gif show.gif");
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  const auto movie = read_gif(dir.file("show.gif"));
  ASSERT_TRUE(movie);
  // 14 ms: 1.4 hundredths, at least 2; 14 + 100 + 50 ms; 1000 + 0 ms.
  EXPECT_EQ(movie->delays_cs, (std::vector<int>{2, 16, 100}));
}

TEST_F(Preview, AMissingKeyEndsWithTheDoorsMessageAndNoPicture) {
  copy_examples();
  std::string config = vorlix::testing::read_file(dir.file("vorlix.CTL"));
  const auto at = config.find("FGCOLOR_3=FG_YELLOW");  // in [STRING_2]
  ASSERT_NE(at, std::string::npos);
  config.erase(at, config.find('\n', at) + 1 - at);
  dir.write("vorlix.CTL", config);
  dir.write("show.gif", "an older animation");

  const Outcome r = preview("vorlix.CTL --gif show.gif --png last.png");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\n ■ εRRσR: PÆRÆMεTεR > FGCOLOR_3 < ∩σT £σU∩D I∩ THE Cσ∩ƒIGƒI£ε ... \n");
  EXPECT_EQ(vorlix::testing::read_file(dir.file("show.gif")), "an older animation");
  EXPECT_FALSE(std::filesystem::exists(dir.file("last.png")));

  const Outcome none = preview("nothing.CTL --png last.png");
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "\n ■ εRRσR: Cσ∩ƒIGƒI£ε WÆS∩'T ƒσU∩D ... \n");
}

TEST_F(Preview, ADoor32SysIsReadAsTheDoorReadsIt) {
  // The host's socket handle exists only on a call; the preview stands in
  // for it, but the emulation is judged as the door judges it.
  copy_examples();
  std::string config = vorlix::testing::read_file(dir.file("vorlix.CTL"));
  const auto at = config.find("DORINFO1.DEF");
  ASSERT_NE(at, std::string::npos);
  config.replace(at, 12, "door32.sys");
  dir.write("vorlix.CTL", config);
  dir.write("door32.sys", vorlix::testing::door32("2", "5", "1", 10));
  const Outcome ansi = preview("vorlix.CTL --png last.png");
  EXPECT_EQ(ansi.exit_code, 0) << ansi.out << ansi.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("last.png")));

  dir.write("door32.sys", vorlix::testing::door32("2", "5", "0", 10));  // emulation 0: ASCII
  const Outcome ascii = preview("vorlix.CTL --png ascii.png");
  EXPECT_EQ(ascii.exit_code, 1);
  EXPECT_NE(ascii.out.find("SUPPσRT -- only ÆSC / only ÆVÆTÆR"), std::string::npos) << ascii.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("ascii.png")));
}

// A configuration that names its door file only on the door's command line
// (-D), as hosts of one door file a node do: the preview takes -D as the
// door does, from the folder the door runs in.
TEST_F(Preview, TheDoorFileOfTheCommandLineStandsInForDoorinfo) {
  copy_examples("node1");
  std::string config = vorlix::testing::read_file(dir.file("node1/vorlix.CTL"));
  const auto at = config.find("DOORINFO=DORINFO1.DEF");
  ASSERT_NE(at, std::string::npos);
  config.erase(at, config.find('\n', at) + 1 - at);
  dir.write("glow.CTL", config);

  const Outcome without = preview("glow.CTL --png none.png");
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_NE(without.out.find("> DOORINFO <"), std::string::npos) << without.out;
  for (const char* args : {"glow.CTL -D node1/DORINFO1.DEF --png last.png",
                           "glow.CTL --dropfile=DORINFO1.DEF --dir node1 --png last.png"}) {
    const Outcome r = preview(args);
    EXPECT_EQ(r.exit_code, 0) << args << ": " << r.out << r.err;
    EXPECT_TRUE(read_png(dir.file("last.png"))) << args;
    std::filesystem::remove(dir.file("last.png"));
  }
}

TEST_F(Preview, RelativePathsOfTheConfigurationAreTheDoorFolders) {
  copy_examples("door");
  // Started elsewhere, the door finds no DORINFO1.DEF: no graphics mode.
  const Outcome away = preview("door/vorlix.CTL --gif show.gif");
  EXPECT_EQ(away.exit_code, 1);
  EXPECT_NE(away.out.find("SUPPσRT -- only ÆSC / only ÆVÆTÆR"), std::string::npos) << away.out;
  // --dir is the folder the door runs in; the pictures stay where the
  // preview was started.
  const Outcome there = preview("door/vorlix.CTL --dir door --gif show.gif");
  EXPECT_EQ(there.exit_code, 0) << there.out << there.err;
  EXPECT_TRUE(read_gif(dir.file("show.gif")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("door/show.gif")));
}

TEST_F(Preview, WithoutConfigItReadsVorlixCtlBesideItself) {
  copy_examples();
  std::filesystem::create_symlink(vorlix::testing::program_path("vorlix-preview"),
                                  dir.file("vorlix-preview"));
  const Outcome r =
      vorlix::testing::run_program(dir.path().string(), "./vorlix-preview", {"--png", "last.png"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(read_png(dir.file("last.png")));
}

TEST_F(Preview, WrongCommandLinesAndUnwritablePictures) {
  copy_examples();
  for (const char* args :
       {"vorlix.CTL", "vorlix.CTL --gif", "vorlix.CTL --gif=", "--png a.png --png b.png",
        "vorlix.CTL other.CTL --png a.png", "vorlix.CTL --frames 3 --png a.png"}) {
    const Outcome r = preview(args);
    EXPECT_EQ(r.exit_code, 64) << args;
    EXPECT_NE(r.err.find("usage: vorlix-preview"), std::string::npos) << args;
    EXPECT_EQ(r.out, "") << args;
  }
  const Outcome full = preview("vorlix.CTL --gif /dev/full");
  EXPECT_EQ(full.exit_code, 74);
  EXPECT_NE(full.err.find("cannot write /dev/full"), std::string::npos) << full.err;
  const Outcome help = preview("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("usage: vorlix-preview", 0), 0U);
}

}  // namespace
}  // namespace vorlix::picture_test
