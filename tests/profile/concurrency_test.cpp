// Updates of one file from many processes at once: the lock on the file
// serialises them, so that none is lost and none damages the file; a
// writer waits for the lock a bounded time, follows a file that was
// replaced while it waited, and readers never wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "common/unique_fd.h"
#include "profile/file_update.h"
#include "profile/line_file.h"
#include "profile/profile.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using testing::names_in;

// The lock another writer holds: the file opened on its own and locked.
UniqueFd hold_lock(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(fd);
  EXPECT_EQ(::flock(fd.get(), LOCK_EX), 0);
  return fd;
}

// Sets the lock wait of this process (and of the children it forks) for
// one test.
class LockWait {
 public:
  explicit LockWait(milliseconds wait) { set_lock_wait_for_testing(wait); }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;
  ~LockWait() { set_lock_wait_for_testing(kLockWait); }
};

TEST(Lock, AnUpdateWaitsForTheLockThenGoesOn) {
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[A]\r\nK=1\r\n");
  UniqueFd held = hold_lock(path);
  const Clock::time_point start = Clock::now();
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(300));
    held.reset();
  });
  EXPECT_EQ(write_profile_string(path.c_str(), "A", "K", "2", nullptr), UpdateResult::kWritten);
  EXPECT_GE(Clock::now() - start, milliseconds(300)) << "the update did not wait for the lock";
  release.join();
  EXPECT_EQ(testing::read_file(path), "[A]\r\nK=2\r\n");
}

TEST(Lock, AWriterThatCannotGetTheLockFailsAndChangesNothing) {
  const LockWait wait(milliseconds(200));
  testing::TempDir dir;
  const std::string text = "[A]\r\nK=1\r\n";
  const std::string path = dir.write("p.ini", text);
  const UniqueFd held = hold_lock(path);
  const std::string temp = dir.file("p.tmp");
  EXPECT_EQ(write_profile_string(path.c_str(), "A", "K", "2", nullptr), UpdateResult::kCannotWrite);
  EXPECT_EQ(write_profile_string(path.c_str(), "A", "K", "2", temp.c_str()),
            UpdateResult::kCannotWrite);
  EXPECT_EQ(delete_profile_key(path.c_str(), "A", "K", nullptr), UpdateResult::kCannotWrite);
  EXPECT_EQ(replace_file_line(path.c_str(), 0, "x", temp.c_str()), LineReplaceResult::kCannotWrite);
  EXPECT_EQ(testing::read_file(path), text);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ini"});
}

TEST(Lock, ReadersTakeNoLockAndNeverWait) {
  const LockWait wait(milliseconds(60000));
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[A]\r\nK=1\r\nl\r\nl\r\nCOM1\r\n");
  const UniqueFd held = hold_lock(path);
  const Clock::time_point start = Clock::now();
  char buffer[8] = {};
  EXPECT_EQ(get_profile_string(path.c_str(), "A", "K", buffer, sizeof buffer),
            LookupResult::kFound);
  EXPECT_STREQ(buffer, "1");
  EXPECT_EQ(profile_section_exists(path.c_str(), "A"), SectionResult::kPresent);
  EXPECT_EQ(read_file_line(path.c_str(), 4, buffer, sizeof buffer), LineReadResult::kRead);
  EXPECT_STREQ(buffer, "COM1");
  EXPECT_LT(Clock::now() - start, milliseconds(30000));
}

// A writer waits for the lock of the old file; meanwhile another renames a
// new text over the path. The waiter must not rename its change of the old
// text over that: it starts again on the file now there.
TEST(Lock, AFileReplacedWhileAWriterWaitsIsTheOneItUpdates) {
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[OLD]\r\n");
  UniqueFd held = hold_lock(path);
  std::optional<UpdateResult> result;
  std::thread writer(
      [&] { result = write_profile_string(path.c_str(), "A", "K", "waited", nullptr); });
  std::this_thread::sleep_for(milliseconds(200));
  const std::string replacement = dir.write("new.ini", "[NEW]\r\nX=1\r\n");
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  held.reset();
  writer.join();
  EXPECT_EQ(result, UpdateResult::kWritten);
  EXPECT_EQ(testing::read_file(path), "[NEW]\r\nX=1\r\n[A]\r\nK=waited\r\n");
}

class ToolProcesses : public ::testing::Test {
 protected:
  ToolProcesses() {
    fs::copy_file(testing::program_path("vorlix-profile"), dir_.path() / "vorlix-profile");
    tool_ = dir_.file("vorlix-profile");
  }
  testing::TempDir dir_;
  std::string tool_;
};

// 40 processes, each setting a key of its own in one profile, all started at
// once: every key is there afterwards, whether the profile existed before
// or the first of them creates it.
TEST_F(ToolProcesses, FortySetsAtOnceLeaveFortyKeys) {
  constexpr int kWriters = 40;
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an existing profile" : "no profile yet");
    const std::string path = dir_.file("shared.ini");
    fs::remove(path);
    if (exists) dir_.write("shared.ini", "[NODES]\r\n");
    std::vector<int> pids;
    for (int i = 0; i < kWriters; ++i) {
      pids.push_back(testing::start_tool(
          tool_, {"set", "shared.ini", "NODES", "NODE_" + std::to_string(i), std::to_string(i)},
          dir_.path().string()));
    }
    for (const int pid : pids) {
      const int status = testing::wait_for(pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    for (int i = 0; i < kWriters; ++i) {
      const std::string key = "NODE_" + std::to_string(i);
      char value[8] = {};
      EXPECT_EQ(get_profile_string(path.c_str(), "NODES", key.c_str(), value, sizeof value),
                LookupResult::kFound)
          << key << " is lost";
      EXPECT_EQ(std::string(value), std::to_string(i));
    }
    EXPECT_EQ(names_in(dir_.path()), (std::set<std::string>{"shared.ini", "vorlix-profile"}));
  }
}

// Eight processes make 200 updates each on one file: sets and deletes of
// keys in a section of their own, and replacements of a line of their own
// among the first twelve (which no key update moves: the sections come
// after them). The changes of different processes commute, so the file must
// end exactly as the same updates made one after another.
constexpr int kProcesses = 8;
constexpr int kOperations = 200;

std::string initial_mix_file() {
  std::string text;
  for (int line = 0; line < 12; ++line) text += ";slot " + std::to_string(line) + "\r\n";
  for (int p = 0; p < kProcesses; ++p) text += "[P" + std::to_string(p) + "]\r\nKEEP=1\r\n";
  return text;
}

// The updates of process p, the same every time they are made.
std::string run_mix(const std::string& path, int p) {
  std::mt19937 random(static_cast<unsigned>(p) * 7919U + 1U);
  const std::string section = "P" + std::to_string(p);
  std::string wrong;
  for (int n = 0; n < kOperations; ++n) {
    const std::string key = "K" + std::to_string(random() % 6);
    const std::string value = section + "-" + std::to_string(n);
    std::uint8_t result = 0;
    switch (random() % 3) {
      case 0:
        result = code_of(write_profile_string(path.c_str(), section.c_str(), key.c_str(),
                                              value.c_str(), nullptr));
        break;
      case 1:
        result = code_of(delete_profile_key(path.c_str(), section.c_str(), key.c_str(), nullptr));
        break;
      default:
        result = code_of(replace_file_line(path.c_str(), static_cast<std::uint8_t>(p),
                                           (";slot " + value).c_str(), nullptr));
        break;
    }
    if (result != 0)
      wrong += section + " update " + std::to_string(n) + " gave " + std::to_string(result) + "\n";
  }
  return wrong;
}

TEST(Mix, EightProcessesOfTwoHundredUpdatesEndAsTheSerialUpdates) {
  const LockWait wait(milliseconds(120000));  // a loaded machine must not time a writer out
  testing::TempDir dir;
  const std::string serial = dir.write("serial.ini", initial_mix_file());
  for (int p = 0; p < kProcesses; ++p) ASSERT_EQ(run_mix(serial, p), "");

  // The processes are forked from this thread, which runs alone, each
  // with a pipe for its verdict.
  const std::string shared = dir.write("shared.ini", initial_mix_file());
  std::vector<std::pair<pid_t, int>> children;
  for (int p = 0; p < kProcesses; ++p) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string verdict = run_mix(shared, p);
      const bool told =
          ::write(fds[1], verdict.data(), verdict.size()) == static_cast<ssize_t>(verdict.size());
      ::_exit(told ? 0 : 1);
    }
    ::close(fds[1]);
    children.emplace_back(pid, fds[0]);
  }
  for (const auto& [pid, fd] : children) {
    std::string verdict;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n > 0) verdict.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    ::close(fd);
    const int status = testing::wait_for(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(verdict, "");
  }
  EXPECT_TRUE(testing::read_file(shared) == testing::read_file(serial))
      << "an update was lost or the file damaged:\n"
      << testing::read_file(shared);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"serial.ini", "shared.ini"}));
}

}  // namespace
}  // namespace vorlix::profile
