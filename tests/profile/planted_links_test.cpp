// Updates through links and files that another user planted in a sticky
// world-writable folder: the kernel's rules (fs.protected_symlinks,
// fs.protected_regular) decide, as they do for a shell's ">>"; a refused
// update writes and creates nothing. Links a user made to their own files
// are still followed and kept.
#include "support/planted_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "child.h"
#include "profile/line_file.h"
#include "profile/profile.h"
#include "support/process.h"

namespace vorlix::profile {
namespace {

namespace fs = std::filesystem;
using testing::KernelLinkGuards;
using testing::StickyFolder;

constexpr std::string_view kProfile = "[A]\r\nK=1\r\n";

TEST(PlantedLinks, AnUpdateThroughWhatTheKernelRefusesWritesAndCreatesNothing) {
  const KernelLinkGuards guards;
  if (!guards.unavailable().empty()) GTEST_SKIP() << guards.unavailable();
  const StickyFolder sticky;
  const std::string beside_secret = sticky.secret_folder();
  const std::string planted = sticky.plant_link("planted.ini", sticky.secret());
  const std::string dangling = sticky.plant_link("dangling.ini", beside_secret + "/made.ini");
  const std::string nobodys = sticky.plant_file("nobodys.ini", kProfile);
  const std::string temp = beside_secret + "/t.tmp";

  struct Case {
    const char* what;
    std::function<int()> update;
    int expected;
  };
  const auto set = [](const std::string& path, const char* temp_path = nullptr) {
    return [=] { return code_of(write_profile_string(path.c_str(), "A", "K", "2", temp_path)); };
  };
  const auto del = [](const std::string& path) {
    return [=] { return code_of(delete_profile_key(path.c_str(), "A", "K", nullptr)); };
  };
  const auto replace = [](const std::string& path) {
    return [=] { return code_of(replace_file_line(path.c_str(), 0, "x", nullptr)); };
  };
  const Case cases[] = {
      {"set through a planted link", set(planted), 3},
      {"set through a planted link, temporary path given", set(planted, temp.c_str()), 3},
      {"delete through a planted link", del(planted), 3},
      {"replace-line through a planted link", replace(planted), 2},
      {"set through a planted link to nothing", set(dangling), 3},
      {"replace-line through a planted link to nothing", replace(dangling), 2},
      {"set on another user's file", set(nobodys), 3},
      {"delete on another user's file", del(nobodys), 3},
      {"replace-line on another user's file", replace(nobodys), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.update(), c.expected) << c.what;

  EXPECT_EQ(testing::read_file(sticky.secret()), "secret");
  EXPECT_EQ(testing::read_file(nobodys), kProfile);
  EXPECT_EQ(sticky.names(), (std::set<std::string>{"planted.ini", "dangling.ini", "nobodys.ini"}));
  EXPECT_EQ(sticky.names_beside_secret(), (std::set<std::string>{"secret", "sticky"}));

  // The tool gives the same results, and the kernel refuses the reading too.
  const std::string tool = testing::program_path("vorlix-profile");
  const testing::ProcessResult set_run =
      testing::run_program("/", tool, {"set", planted, "A", "K", "2"});
  EXPECT_EQ(set_run.exit_code, 3);
  EXPECT_NE(set_run.err.find("cannot write"), std::string::npos) << set_run.err;
  EXPECT_EQ(testing::run_program("/", tool, {"set", dangling, "A", "K", "2"}).exit_code, 3);
  EXPECT_EQ(testing::run_program("/", tool, {"get", planted, "A", "K"}).exit_code, 1);
  EXPECT_EQ(testing::read_file(sticky.secret()), "secret");
  EXPECT_EQ(sticky.names_beside_secret(), (std::set<std::string>{"secret", "sticky"}));
}

TEST(PlantedLinks, LinksToOnesOwnFilesInAStickyFolderAreStillFollowedAndKept) {
  const KernelLinkGuards guards;
  if (!guards.unavailable().empty()) GTEST_SKIP() << guards.unavailable();
  const StickyFolder sticky;
  const std::string beside_secret = sticky.secret_folder();

  // Root's own link to root's own file, and root's own file there.
  const std::string target = beside_secret + "/real.ini";
  testing::write_file(target, kProfile);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string link = sticky.own_link("mine.ini", target);
  EXPECT_EQ(write_profile_string(link.c_str(), "A", "K", "2", nullptr), UpdateResult::kWritten);
  EXPECT_EQ(replace_file_line(link.c_str(), 2, "L=3", (beside_secret + "/t.tmp").c_str()),
            LineReplaceResult::kWritten);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::read_file(target), "[A]\r\nK=2\r\nL=3\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  const std::string own_file = sticky.file("own.ini");
  testing::write_file(own_file, kProfile);
  EXPECT_EQ(write_profile_string(own_file.c_str(), "A", "K", "2", nullptr), UpdateResult::kWritten);

  // nobody's link to nobody's file, followed by nobody.
  const std::string nobodys = sticky.plant_file("nobodys.ini", kProfile);
  const std::string nobodys_link = sticky.plant_link("nobodys-link.ini", nobodys);
  const std::string verdict = testing::in_child([&]() -> std::string {
    if (!testing::become_nobody()) return "cannot become nobody";
    const int r =
        code_of(write_profile_string(nobodys_link.c_str(), "A", "K", "nobody's", nullptr));
    return r == 0 ? "" : "nobody's update through nobody's link: " + std::to_string(r);
  });
  EXPECT_EQ(verdict, "");
  EXPECT_TRUE(fs::is_symlink(nobodys_link));
  EXPECT_EQ(testing::read_file(nobodys), "[A]\r\nK=nobody's\r\n");
  ASSERT_EQ(::stat(nobodys.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, testing::kNobody);
}

}  // namespace
}  // namespace vorlix::profile
