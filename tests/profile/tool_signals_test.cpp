// vorlix-profile and the signals a shell sends it: a reader of its output
// that goes away, and SIGTERM, SIGINT or SIGHUP in the middle of a large
// update, which must leave the profile as it was and no temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "child.h"
#include "support/temp_dir.h"
#include "support/traced_program.h"

namespace vorlix::profile {
namespace {

namespace fs = std::filesystem;

using testing::names_in;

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
    const int pid = testing::start_traced_tool(tool, {"set", "big.ini", "B", "K", "v"}, dir.path());
    // Held at the fsync of its complete temporary file, then signalled: the
    // signal comes after the new text is written and before the rename.
    ASSERT_TRUE(testing::hold_at_system_call(pid, {SYS_fsync, SYS_fdatasync}))
        << "the update ended before its temporary file was synced";
    std::set<std::string> during = names_in(dir.path());
    EXPECT_EQ(during.size(), 3U) << "the temporary file is there";
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_TRUE(testing::release_traced(pid));
    const int status = testing::wait_for(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"big.ini", "vorlix-profile"}));
    EXPECT_TRUE(testing::read_file(path) == old_text) << "the profile changed";
  }
}

}  // namespace
}  // namespace vorlix::profile
