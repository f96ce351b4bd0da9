// The list of temporary files that the tools' signal handlers remove:
// listed files go, withdrawn ones stay, a signal ignored from the start
// stays ignored, and the program still ends by the signal it was sent; and
// the list beside the door's record on the one signal chain.
#include "common/temp_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child.h"
#include "common/shutdown.h"
#include "support/syslog_capture.h"
#include "support/temp_dir.h"

namespace vorlix {
namespace {

TEST(TempFiles, ASignalRemovesTheListedFilesAndEndsTheProgramByItself) {
  const testing::TempDir dir;
  const std::string listed = dir.write("listed.tmp", "x");
  const std::string withdrawn = dir.write("withdrawn.tmp", "x");
  const std::string relative = dir.write("relative.tmp", "x");
  std::filesystem::create_directory(dir.file("elsewhere"));
  dir.write("elsewhere/relative.tmp", "not a temporary file");

  const std::string verdict = testing::in_child([&]() -> std::string {
    ::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    ::signal(SIGTERM, SIG_DFL);
    remove_temp_files_on_signals();
    remove_temp_files_on_signals();  // twice changes nothing
    TempFileListing a;
    TempFileListing b;
    TempFileListing c;
    if (!a.list(listed.c_str()) || !b.list(withdrawn.c_str())) return "not listed";
    b.withdraw();
    // A relative path is the file it named when it was listed.
    if (::chdir(dir.path().c_str()) != 0 || !c.list("relative.tmp") || ::chdir("elsewhere") != 0)
      return "cannot list relative.tmp";
    ::raise(SIGHUP);
    if (!std::filesystem::exists(listed)) return "SIGHUP, ignored from the start, removed files";
    ::raise(SIGTERM);
    return "SIGTERM did not end the program";
  });
  EXPECT_EQ(verdict, "the child died of signal " + std::to_string(SIGTERM));
  EXPECT_FALSE(std::filesystem::exists(listed));
  EXPECT_FALSE(std::filesystem::exists(relative));
  EXPECT_TRUE(std::filesystem::exists(withdrawn));
  EXPECT_EQ(testing::read_file(dir.file("elsewhere/relative.tmp")), "not a temporary file");
}

TEST(TempFiles, TheListAndTheDoorsRecordHangOnOneChain) {
  // A program that has both: one signal removes the listed files and ends
  // the door's way too (its log line), whichever of the two came first.
  for (const bool door_first : {true, false}) {
    SCOPED_TRACE(door_first ? "the door's handlers first" : "the list first");
    const testing::TempDir dir;
    const std::string listed = dir.write("listed.tmp", "x");
    testing::SyslogCapture log;
    const std::string verdict = testing::in_child([&]() -> std::string {
      if (!log.in_child()()) return "no log of the test's own";
      ::signal(SIGTERM, SIG_DFL);
      if (door_first) shutdown::install_signal_handlers();
      remove_temp_files_on_signals();
      if (!door_first) shutdown::install_signal_handlers();
      TempFileListing a;
      if (!a.list(listed.c_str())) return "not listed";
      ::raise(SIGTERM);
      return "SIGTERM did not end the program";
    });
    EXPECT_EQ(verdict, "the child died of signal " + std::to_string(SIGTERM));
    EXPECT_FALSE(std::filesystem::exists(listed));
    const auto lines = log.wait_for_lines(1, std::chrono::seconds(2));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(testing::SyslogCapture::message_of(lines[0]), "ended by signal SIGTERM");
  }
}

TEST(TempFiles, AFullListOrAPathTooLongListsNothing) {
  TempFileListing listings[kTempFileSlots + 1];
  std::size_t listed = 0;
  for (TempFileListing& l : listings) listed += l.list("/tmp/never-made") ? 1 : 0;
  EXPECT_EQ(listed, kTempFileSlots);
  listings[0].withdraw();
  TempFileListing again;
  EXPECT_TRUE(again.list("/tmp/never-made")) << "a withdrawn slot is free again";
  TempFileListing too_long;
  EXPECT_FALSE(too_long.list(("/" + std::string(PATH_MAX, 'x')).c_str()));
}

}  // namespace
}  // namespace vorlix
