// vorlix-profile and the signals a shell sends it: a reader of its output
// that goes away, and SIGTERM, SIGINT or SIGHUP in the middle of a large
// update, which must leave the profile as it was and no temporary file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "child.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(ToolSignals, AReaderThatGoesAwayIsTheOutputErrorNotSigpipe) {
  testing::TempDir dir;
  dir.write("p.ini", "[A]\r\nK=" + std::string(100, 'v') + "\r\n");
  const std::string tool = testing::program_path("vorlix-profile");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get", "p.ini", "A", "K"}, {"line", "p.ini", "1"}}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // as `| true` does: nobody reads
    const int pid = testing::start_tool(tool, args, dir.path(), fds[1]);
    ::close(fds[1]);
    const int status = testing::wait_for(pid);
    EXPECT_TRUE(WIFEXITED(status)) << args[0] << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 74) << args[0];
  }
}

// Waits (up to 30 s) until the folder watched by inotify_fd gets a file
// whose name begins with prefix.
bool wait_for_creation(int inotify_fd, const std::string& prefix) {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    pollfd p{inotify_fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) return false;
    const ssize_t n = ::read(inotify_fd, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->len > 0 && std::string_view(e->name).starts_with(prefix)) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

TEST(ToolSignals, ASignalDuringALargeUpdateLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const std::string tool = dir.file("vorlix-profile");
  fs::copy_file(testing::program_path("vorlix-profile"), tool);
  std::string old_text;
  while (old_text.size() < 16 * 1024 * 1024) old_text += "KEY=a value that fills the profile\r\n";
  old_text = "[A]\r\n" + old_text + "[B]\r\n";
  const std::string path = dir.file("big.ini");

  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    testing::write_file(path, old_text);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    const int pid = testing::start_tool(tool, {"set", "big.ini", "B", "K", "v"}, dir.path());
    const bool created = wait_for_creation(watch, ".big.ini.");
    ::close(watch);
    // Held still while its temporary file is there, then signalled.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(created && WIFSTOPPED(status)) << "the update ended before it could be stopped";
    std::set<std::string> during = names_in(dir.path());
    EXPECT_EQ(during.size(), 3U) << "the temporary file is there";
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    status = testing::wait_for(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"big.ini", "vorlix-profile"}));
    EXPECT_TRUE(testing::read_file(path) == old_text) << "the profile changed";
  }
}

}  // namespace
}  // namespace vorlix::profile
