// vorlix-ansi render --png as a user runs it, in a temporary folder: the
// picture against golden PNGs, SAUCE records, --height auto, and every art
// file of the test data.
//
// The golden pictures were made by the program itself from palette.ans
// and checked by eye (the glyphs, the 16 colours in PC order with brown,
// the iCE row) before they were kept:
//   vorlix-ansi render palette.ans --width 20 --height auto --png palette.png
//   vorlix-ansi render palette.ans --width 20 --height auto --ice --png palette-ice.png
// A failing comparison leaves the picture made as <build>/tests/NAME.actual.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "decode.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::picture_test {
namespace {

using picture::Rgb;
using Outcome = testing::ProcessResult;

constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kBrown{0xAA, 0x55, 0x00};
constexpr Rgb kLightBlue{0x55, 0x55, 0xFF};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};

const std::string kPictures = VORLIX_PICTURE_TEST_DIR;

class RenderPng : public ::testing::Test {
 protected:
  Outcome render(const std::vector<std::string>& args) {
    std::vector<std::string> command{"render"};
    command.insert(command.end(), args.begin(), args.end());
    return vorlix::testing::run_program(dir.path().string(),
                                        vorlix::testing::program_path("vorlix-ansi"), command);
  }
  Outcome render(const std::string& args) { return render(vorlix::testing::words(args)); }
  std::optional<RgbImage> picture(const std::string& name) const {
    return read_png(dir.file(name));
  }
  void expect_golden(const std::string& made, const std::string& golden) const {
    const auto actual = picture(made);
    const auto expected = read_png(kPictures + "/" + golden);
    ASSERT_TRUE(actual) << made;
    ASSERT_TRUE(expected) << golden;
    if (*actual == *expected) return;
    std::filesystem::copy_file(dir.file(made),
                               vorlix::testing::program_path("tests/" + golden + ".actual.png"),
                               std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << made << " is not " << golden << ": " << first_difference(*actual, *expected);
  }

  vorlix::testing::TempDir dir;
};

TEST_F(RenderPng, ThePaletteArtMatchesItsGoldenPictures) {
  std::filesystem::copy_file(kPictures + "/palette.ans", dir.file("palette.ans"));
  const Outcome plain = render("palette.ans --width 20 --height auto --png plain.png");
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "");
  expect_golden("plain.png", "palette.png");
  const Outcome ice = render("palette.ans --width 20 --height auto --ice --png ice.png");
  ASSERT_EQ(ice.exit_code, 0) << ice.err;
  expect_golden("ice.png", "palette-ice.png");

  // What the golden pictures must show, told apart from them: row 1 holds
  // the 16 colours as full blocks, brown the seventh; row 3 blinks on the
  // eight backgrounds, which iCE brightens.
  const auto p = picture("plain.png");
  const auto i = picture("ice.png");
  ASSERT_TRUE(p && i);
  EXPECT_EQ(p->width, 160);
  EXPECT_EQ(p->height, 64);
  EXPECT_EQ(p->at(6 * 8 + 4, 16 + 8), kBrown);
  EXPECT_EQ(p->at(14 * 8 + 4, 16 + 8), kYellow);
  EXPECT_EQ(p->at(2 * 8, 48), kBlue);  // "k1": its top pixel row is background
  EXPECT_EQ(i->at(2 * 8, 48), kLightBlue);
  EXPECT_EQ(i->at(0, 48), (Rgb{0x55, 0x55, 0x55}));  // black brightened: dark gray
}

std::string sauce_record(int width, bool ice, int comment_lines) {
  std::string r(128, '\0');
  r.replace(0, 7, "SAUCE00");
  r[94] = 1;  // character
  r[95] = 1;  // ANSi
  r[96] = static_cast<char>(width);
  r[98] = 25;
  r[104] = static_cast<char>(comment_lines);
  r[105] = ice ? 1 : 0;
  return r;
}

TEST_F(RenderPng, ASauceRecordIsNotDrawnAndGivesWidthAndIce) {
  const std::string art = "\x1b[5;44mblue\x1b[0m\r\nsecond line";
  dir.write("art.ans", art);
  dir.write("sauce.ans", art + "\x1a" + "COMNT" + std::string(64, 'x') + sauce_record(10, true, 1));
  ASSERT_EQ(render("art.ans --width 10 --ice --png art.png").exit_code, 0);
  const Outcome r = render("sauce.ans --png sauce.png");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto sauce = picture("sauce.png");
  ASSERT_TRUE(sauce);
  EXPECT_EQ(sauce->width, 80);    // 10 cells from the record
  EXPECT_EQ(sauce->height, 400);  // 25 rows: the record's height is not used
  EXPECT_EQ(*sauce, *picture("art.png")) << first_difference(*sauce, *picture("art.png"));

  // The command line wins over the record.
  ASSERT_EQ(render("art.ans --width 12 --png art12.png").exit_code, 0);
  ASSERT_EQ(render("sauce.ans --width 12 --no-ice --png sauce12.png").exit_code, 0);
  EXPECT_EQ(*picture("sauce12.png"), *picture("art12.png"));

  // The text output leaves the record off as well.
  const Outcome text = render("sauce.ans --height 3");
  EXPECT_EQ(text.out, "blue\nsecond lin\ne\n");
}

// ESC[?33h and ESC[?33l in the art: iCE colours on or off for the picture,
// the last of them counting; --ice and --no-ice over them, they over the
// SAUCE record's flag. The cells stay as they are.
TEST_F(RenderPng, TheArtSwitchesIceColoursOnAndOff) {
  const std::string palette = vorlix::testing::read_file(kPictures + "/palette.ans");
  const std::string on = "\x1b[?33h";
  const std::string off = "\x1b[?33l";
  struct Case {
    const char* name;
    std::string art;
    const char* options;
    const char* golden;
  };
  const Case cases[] = {
      {"on", on + palette, "", "palette-ice.png"},
      {"among other modes", "\x1b[?7;33h" + palette, "", "palette-ice.png"},
      {"off", off + palette, "", "palette.png"},
      {"the last one counts", on + palette + off, "", "palette.png"},
      {"--no-ice wins", on + palette, "--no-ice", "palette.png"},
      {"--ice wins", off + palette, "--ice", "palette-ice.png"},
      {"over a record without iCE", on + palette + "\x1a" + sauce_record(20, false, 0), "",
       "palette-ice.png"},
      {"over a record with iCE", off + palette + "\x1a" + sauce_record(20, true, 0), "",
       "palette.png"},
      {"other private modes change nothing", "\x1b[?7h\x1b[?25l" + palette, "", "palette.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("art.ans", c.art);
    const Outcome r =
        render(std::string("art.ans --width 20 --height auto --png out.png ") + c.options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_golden("out.png", c.golden);
  }
  // The raw cells are those of the art without the sequence.
  dir.write("plain.ans", palette);
  dir.write("ice.ans", on + palette);
  const Outcome plain = render("plain.ans --raw");
  EXPECT_EQ(plain.out.size(), 2U * 80 * 25);
  EXPECT_EQ(render("ice.ans --raw").out, plain.out);
}

TEST_F(RenderPng, HeightAutoIsAsTallAsTheArt) {
  std::string tall;
  for (int i = 1; i <= 300; ++i) tall += "line " + std::to_string(i) + "\r\n";
  dir.write("tall.ans", tall);
  std::string thirty;
  for (int i = 1; i <= 30; ++i) thirty += "line " + std::to_string(i) + "\r\n";
  dir.write("thirty.ans", thirty);
  dir.write("blue-last.ans", "top\r\n\r\n\r\n\x1b[44m \x1b[0m\r\n\r\n");
  dir.write("empty.ans", "");
  struct Case {
    const char* file;
    int rows;
  };
  for (const Case c : {Case{"thirty.ans", 30}, Case{"tall.ans", 300}, Case{"blue-last.ans", 4},
                       Case{"empty.ans", 1}}) {
    const Outcome r = render(std::string(c.file) + " --height auto --png out.png");
    ASSERT_EQ(r.exit_code, 0) << c.file << ": " << r.err;
    const auto p = picture("out.png");
    ASSERT_TRUE(p) << c.file;
    EXPECT_EQ(p->height, 16 * c.rows) << c.file;
  }
  // Taller than the library's 255 rows, the art is still drawn whole.
  const Outcome text = render("tall.ans --height auto");
  EXPECT_EQ(text.out.rfind("line 1\nline 2\n", 0), 0U);
  EXPECT_NE(text.out.find("line 299\nline 300\n"), std::string::npos);
}

// Every file of the test data, as an operator would convert it.
TEST_F(RenderPng, EveryArtFileOfTheTestDataBecomesAPicture) {
  std::ifstream manifest(std::string(VORLIX_ART_DIR) + "/manifest.tsv");
  ASSERT_TRUE(manifest);
  std::string line;
  std::getline(manifest, line);  // the column names
  int files = 0;
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    ASSERT_GE(fields.size(), 8U) << line;
    const std::string& file = fields[0];
    // The record's width when the file ends with one that gives it.
    const int width =
        fields[6] == "yes" && std::stoi("0" + fields[7]) > 0 ? std::stoi(fields[7]) : 80;
    const Outcome r = render(std::vector<std::string>{std::string(VORLIX_ART_DIR) + "/" + file,
                                                      "--height", "auto", "--png", "out.png"});
    EXPECT_EQ(r.exit_code, 0) << file << ": " << r.err;
    const auto p = picture("out.png");
    ASSERT_TRUE(p) << file;
    EXPECT_EQ(p->width, 8 * width) << file;
    EXPECT_EQ(p->height % 16, 0) << file;
    ++files;
  }
  EXPECT_EQ(files, 67);
}

TEST_F(RenderPng, APictureThatCannotBeWrittenIsAnError) {
  dir.write("art.ans", "art");
  dir.write("kept.png", "an older picture");
  for (const char* target : {"/dev/full", "no/such/folder/out.png", "."}) {
    const Outcome r = render(std::string("art.ans --png ") + target);
    EXPECT_EQ(r.exit_code, 74) << target;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << target << ": " << r.err;
  }
  // A file that cannot be read leaves an existing picture alone.
  EXPECT_EQ(render("missing.ans --png kept.png").exit_code, 1);
  EXPECT_EQ(vorlix::testing::read_file(dir.file("kept.png")), "an older picture");
}

TEST_F(RenderPng, AWrongPictureCommandLineIsAUsageError) {
  dir.write("art.ans", "art");
  for (const char* args :
       {"art.ans --png", "art.ans --png=", "art.ans --raw --png out.png",
        "art.ans --height automatic", "art.ans --ice=yes", "art.ans --no-ice=1"}) {
    const Outcome r = render(args);
    EXPECT_EQ(r.exit_code, 64) << args;
    EXPECT_NE(r.err.find("usage: vorlix-ansi"), std::string::npos) << args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
}

}  // namespace
}  // namespace vorlix::picture_test
