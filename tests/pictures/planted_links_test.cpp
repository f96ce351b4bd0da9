// vorlix-preview and vorlix-ansi writing their pictures through links and
// files that another user planted in a sticky world-writable folder: the
// kernel's rules decide (fs.protected_symlinks, fs.protected_regular); a
// refused picture is the tools' write failure, and nothing is written or
// created. A link of one's own is followed and kept.
#include "support/planted_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "decode.h"
#include "support/process.h"

namespace vorlix::picture_test {
namespace {

namespace fs = std::filesystem;
using testing::KernelLinkGuards;
using testing::StickyFolder;
using Outcome = testing::ProcessResult;

TEST(PlantedLinks, APictureThroughWhatTheKernelRefusesIsAWriteFailure) {
  const KernelLinkGuards guards;
  if (!guards.unavailable().empty()) GTEST_SKIP() << guards.unavailable();
  const StickyFolder sticky;
  const std::string beside_secret = sticky.secret_folder();
  const std::string planted = sticky.plant_link("planted", sticky.secret());
  const std::string dangling = sticky.plant_link("dangling", beside_secret + "/made");
  const std::string nobodys = sticky.plant_file("nobodys", "nobody's picture");

  const vorlix::testing::TempDir dir;
  for (const char* name : {"vorlix.CTL", "DORINFO1.DEF"})
    fs::copy_file(std::string(VORLIX_SOURCE_DIR) + "/examples/" + name, dir.file(name));
  dir.write("art.ans", "\x1b[1;33mart");
  const std::string preview = vorlix::testing::program_path("vorlix-preview");
  const std::string ansi = vorlix::testing::program_path("vorlix-ansi");
  const std::pair<std::string, std::string> writers[] = {
      {preview, "vorlix.CTL --gif"}, {preview, "vorlix.CTL --png"}, {ansi, "render art.ans --png"}};
  for (const std::string& target : {planted, dangling, nobodys}) {
    for (const auto& [program, args] : writers) {
      std::vector<std::string> command = testing::words(args);
      command.push_back(target);
      const Outcome r = testing::run_program(dir.path().string(), program, command);
      EXPECT_EQ(r.exit_code, 74) << args << " " << target;
      EXPECT_NE(r.err.find("cannot write"), std::string::npos) << args << ": " << r.err;
    }
  }
  EXPECT_EQ(vorlix::testing::read_file(sticky.secret()), "secret");
  EXPECT_EQ(vorlix::testing::read_file(nobodys), "nobody's picture");
  EXPECT_EQ(sticky.names(), (std::set<std::string>{"planted", "dangling", "nobodys"}));
  EXPECT_EQ(sticky.names_beside_secret(), (std::set<std::string>{"secret", "sticky"}));

  // A link of root's own there leads the picture to its target, and stays.
  const std::string mine = beside_secret + "/mine.png";
  vorlix::testing::write_file(mine, "an older picture");
  const std::string link = sticky.own_link("mine.png", mine);
  const Outcome r =
      testing::run_program(dir.path().string(), ansi, {"render", "art.ans", "--png", link});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(read_png(mine)) << "the target holds the picture";
}

}  // namespace
}  // namespace vorlix::picture_test
