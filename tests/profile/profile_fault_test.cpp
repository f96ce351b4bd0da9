// Updates under faults: a file size limit, a full file system, a read-only
// file for an ordinary user, and the update program killed at random
// moments. After each, every file is either as it was or fully updated, and
// no temporary file is left (except after a kill).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "child.h"
#include "profile/line_file.h"
#include "profile/profile.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

namespace fs = std::filesystem;
using testing::in_child;

// A profile of at least `bytes` bytes with CR LF line ends throughout, so
// that an update changes nothing but its one line.
std::string big_profile(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "[SECTION_" + std::to_string(i) + "]\r\n";
    for (int k = 0; k < 10; ++k) {
      text += "KEY_" + std::to_string(k) + "=a value of section " + std::to_string(i) + "\r\n";
    }
  }
  return text;
}

using testing::names_in;

// The checks of a child: each gives "" or a line saying what is wrong.
template <class Result>
std::string check_result(const std::string& what, Result got, Result want) {
  if (got == want) return "";
  return what + ": result " + std::to_string(code_of(got)) + ", expected " +
         std::to_string(code_of(want)) + "\n";
}

std::string check_bytes(const std::string& what, const std::string& path, const std::string& want) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return what + ": " + path + " is gone\n";
  if (testing::read_file(path) != want) return what + ": " + path + " has changed\n";
  return "";
}

std::string check_names(const std::string& what, const std::string& dir,
                        const std::set<std::string>& want) {
  if (names_in(dir) == want) return "";
  std::string got;
  for (const auto& n : names_in(dir)) got += " " + n;
  return what + ": " + dir + " holds" + got + "\n";
}

void limit_file_size(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(Faults, AFileSizeLimitFailsTheUpdateAndLosesNothing) {
  testing::TempDir dir;
  const std::string old_text = big_profile(200 * 1024);
  const std::string path = dir.write("p.ini", old_text);
  const std::string small = dir.write("small.ini", "[A]\r\nK=1\r\n");
  const std::string temp = dir.file("p.tmp");

  const std::string verdict = in_child([&] {
    limit_file_size(100 * 1024);
    std::string v;
    v += check_result("write", write_profile_string(path.c_str(), "SECTION_0", "K", "v", nullptr),
                      UpdateResult::kCannotWrite);
    v += check_result("write, temporary path given",
                      write_profile_string(path.c_str(), "NEW", "K", "v", temp.c_str()),
                      UpdateResult::kCannotWrite);
    v += check_result("delete", delete_profile_key(path.c_str(), "SECTION_0", "KEY_0", nullptr),
                      UpdateResult::kCannotWrite);
    v += check_result("replace", replace_file_line(path.c_str(), 1, "K=x", temp.c_str()),
                      LineReplaceResult::kCannotWrite);
    // Under the limit, updates still work.
    v += check_result("a small update", write_profile_string(small.c_str(), "A", "K", "2", nullptr),
                      UpdateResult::kWritten);
    return v;
  });
  EXPECT_EQ(verdict, "");
  EXPECT_EQ(testing::read_file(path), old_text);
  EXPECT_EQ(testing::read_file(small), "[A]\r\nK=2\r\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p.ini", "small.ini"}));
}

TEST(Faults, AFileSizeLimitFailsTheCreationOfANewProfileAndLeavesNoFile) {
  testing::TempDir dir;
  const std::string path = dir.file("new.ini");
  const std::string verdict = in_child([&] {
    limit_file_size(10);
    return check_result("create",
                        write_profile_string(path.c_str(), "SECTION", "KEY", "value", nullptr),
                        UpdateResult::kCannotWrite);
  });
  EXPECT_EQ(verdict, "");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Mounts a tmpfs of `size` at dir in the child's own mount namespace.
std::string mount_tmpfs(const std::string& dir, const char* size) {
  const std::string options = std::string("size=") + size;
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("SKIP: mounting a tmpfs is refused: ") + std::strerror(errno);
  }
  return "";
}

std::string private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0) {
    return std::string("SKIP: no mount namespace: ") + std::strerror(errno);
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("SKIP: mounts cannot be made private: ") + std::strerror(errno);
  }
  return "";
}

TEST(Faults, AFullFileSystemFailsTheUpdateAndLosesNothing) {
  testing::TempDir dir;
  const std::string tiny = dir.file("tiny");  // room for the profile, not for two
  const std::string roomy = dir.file("roomy");
  fs::create_directory(tiny);
  fs::create_directory(roomy);
  const std::string old_text = big_profile(150 * 1024);

  const std::string verdict = in_child([&]() -> std::string {
    for (const std::string& step :
         {private_mounts(), mount_tmpfs(tiny, "256k"), mount_tmpfs(roomy, "16m")}) {
      if (!step.empty()) return step;
    }
    const std::string path = tiny + "/p.ini";
    testing::write_file(path, old_text);
    std::string v;

    // The temporary file beside the profile fills the disk.
    v += check_result("write", write_profile_string(path.c_str(), "SECTION_0", "K", "v", nullptr),
                      UpdateResult::kCannotWrite);
    v += check_result("replace", replace_file_line(path.c_str(), 0, "x", (tiny + "/t").c_str()),
                      LineReplaceResult::kCannotWrite);
    v += check_bytes("beside", path, old_text);
    v += check_names("beside", tiny, {"p.ini"});

    // The temporary file on another file system fits; its copy beside the
    // profile, which then would replace it, does not.
    const std::string far_temp = roomy + "/p.tmp";
    v += check_result("write, temporary file elsewhere",
                      write_profile_string(path.c_str(), "SECTION_0", "K", "v", far_temp.c_str()),
                      UpdateResult::kCannotWrite);
    v += check_result("delete, temporary file elsewhere",
                      delete_profile_key(path.c_str(), "SECTION_0", "KEY_0", far_temp.c_str()),
                      UpdateResult::kCannotWrite);
    v += check_bytes("elsewhere", path, old_text);
    v += check_names("elsewhere", tiny, {"p.ini"});
    v += check_names("elsewhere", roomy, {});

    // With room for both, a temporary file on another file system works.
    const std::string small = tiny + "/small.ini";
    testing::write_file(small, "[A]\r\nK=1\r\n");
    v += check_result("a small update from elsewhere",
                      write_profile_string(small.c_str(), "A", "K", "2", far_temp.c_str()),
                      UpdateResult::kWritten);
    v += check_bytes("a small update from elsewhere", small, "[A]\r\nK=2\r\n");
    v += check_names("a small update from elsewhere", roomy, {});

    // A full disk: a new profile cannot be created, and none is left.
    testing::write_file(tiny + "/filler", std::string(1024 * 1024, 'f'));  // stops when full
    v += check_result("create",
                      write_profile_string((tiny + "/new.ini").c_str(), "A", "K", "v", nullptr),
                      UpdateResult::kCannotWrite);
    v += check_names("create", tiny, {"p.ini", "small.ini", "filler"});
    v += check_bytes("create", path, old_text);
    return v;
  });
  if (verdict.starts_with("SKIP")) GTEST_SKIP() << verdict;
  EXPECT_EQ(verdict, "");
}

TEST(Faults, AReadOnlyProfileStaysAsItIsForAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string work = dir.file("work");
  fs::create_directory(work);
  ASSERT_EQ(::chmod(work.c_str(), 0777), 0);  // the rename alone would be allowed
  const std::string read_only = dir.write("work/ro.ini", "[A]\nK=1\n");
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  const std::string writable = dir.write("work/rw.ini", "[A]\nK=1\n");
  ASSERT_EQ(::chmod(writable.c_str(), 0666), 0);

  const std::string verdict = in_child([&]() -> std::string {
    if (!testing::become_nobody()) return "cannot become nobody";
    const std::string temp = work + "/t.tmp";
    const char* ro = read_only.c_str();
    std::string v;
    v += check_result("write", write_profile_string(ro, "A", "K", "2", nullptr),
                      UpdateResult::kCannotWrite);
    v += check_result("write, temporary path given",
                      write_profile_string(ro, "A", "K", "2", temp.c_str()),
                      UpdateResult::kCannotWrite);
    v += check_result("delete", delete_profile_key(ro, "A", "K", nullptr),
                      UpdateResult::kCannotWrite);
    v += check_result("replace", replace_file_line(ro, 0, "x", temp.c_str()),
                      LineReplaceResult::kCannotWrite);
    v += check_result("a writable profile",
                      write_profile_string(writable.c_str(), "A", "K", "2", nullptr),
                      UpdateResult::kWritten);
    return v;
  });
  EXPECT_EQ(verdict, "");
  EXPECT_EQ(testing::read_file(read_only), "[A]\nK=1\n");
  struct stat st {};
  ASSERT_EQ(::stat(read_only.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444U);
  EXPECT_EQ(st.st_uid, 0U);
  EXPECT_EQ(testing::read_file(writable), "[A]\r\nK=2\r\n");
  EXPECT_EQ(names_in(work), (std::set<std::string>{"ro.ini", "rw.ini"}));
}

TEST(Faults, AKilledUpdateLeavesTheOldOrTheNewProfileWhole) {
  testing::TempDir dir;
  const std::string tool = dir.file("vorlix-profile");
  fs::copy_file(testing::program_path("vorlix-profile"), tool);
  const std::string old_text = big_profile(3 * 1024 * 1024);
  const std::string path = dir.file("big.ini");
  const std::vector<std::string> args = {"set", "big.ini", "SECTION_5", "KEY_3", "new value"};

  // One whole run gives the new text and how long an update takes.
  testing::write_file(path, old_text);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(testing::run_program(dir.path().string(), tool, args).exit_code, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string new_text = testing::read_file(path);
  ASSERT_NE(new_text, old_text);

  std::mt19937 random(20240611);  // fixed: every run kills at the same offsets
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took * 1.2).count();
  std::uniform_int_distribution<long> moment(0, span);
  int old_seen = 0;
  int new_seen = 0;
  for (int round = 0; round < 40; ++round) {
    testing::write_file(path, old_text);
    const int pid = testing::start_tool(tool, args, dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    (void)testing::wait_for(pid);

    const std::string now = testing::read_file(path);
    ASSERT_TRUE(now == old_text || now == new_text)
        << "round " << round << ": " << now.size() << " bytes of neither text";
    (now == old_text ? old_seen : new_seen)++;
    // Only the temporary file of the killed run may be left beside it.
    for (const auto& name : names_in(dir.path())) {
      if (name == "big.ini" || name == "vorlix-profile") continue;
      EXPECT_TRUE(name.starts_with(".big.ini.")) << name;
      fs::remove(dir.path() / name);
    }
  }
  std::cout << "killed " << old_seen << " times before and " << new_seen
            << " times after the rename\n";
}

}  // namespace
}  // namespace vorlix::profile
