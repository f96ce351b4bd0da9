// The real door reads its configuration once for each change of the file:
// an edit made while it pauses shows at its next fetch, however it is made.
// Each case starts the door well after the configuration was written, so
// that its reading is trusted (not racily clean) and only the comparison of
// the file's stamp can see the change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/installed_door.h"

namespace vorlix::testing {
namespace {

// Two sections: the first shows FIRST and pauses 1.5 s after it, while
// the test changes the second's STRING (the same length, so that only the
// times tell an edit in place apart).
std::string presentation(const std::string& second) {
  return InstalledDoor::config("STRINGANZ=2\r\nDOORINFO=DORINFO1.DEF\r\n", "",
                               string_section(1, "FIRST", 1, 1, {{"FG_RED", "BG_BLACK"}}, 1, 1500) +
                                   string_section(2, second, 1, 2, {{"FG_RED", "BG_BLACK"}}, 1, 1));
}

struct Edit {
  const char* name;
  void (*edit)(const InstalledDoor& door, const std::string& path);
};

const Edit kEdits[] = {
    {"InPlace",
     [](const InstalledDoor&, const std::string& path) { write_file(path, presentation("NEW2")); }},
    // touch -r: the modification time put back, the change time moves.
    {"InPlaceWithItsTimePutBack",
     [](const InstalledDoor&, const std::string& path) {
       struct stat before {};
       ASSERT_EQ(::stat(path.c_str(), &before), 0);
       write_file(path, presentation("NEW2"));
       const timespec times[2] = {before.st_atim, before.st_mtim};
       ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       struct stat after {};
       ASSERT_EQ(::stat(path.c_str(), &after), 0);
       ASSERT_EQ(after.st_size, before.st_size);
       ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
     }},
    {"ByRename",
     [](const InstalledDoor& door, const std::string& path) {
       std::filesystem::rename(door.dir().write("next.CTL", presentation("NEW2")), path);
     }},
};

class ConfigurationChange : public ::testing::TestWithParam<Edit> {};

TEST_P(ConfigurationChange, AnEditDuringAPauseShowsAtTheNextFetch) {
  InstalledDoor door;
  door.write_door_file("COM0", "1");
  door.write_config(presentation("OLD2"));
  const std::string path = door.dir().file("VORLIX.CTL");
  // Far more than the grain of the file system's clock on this system.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Process run(door.options());
  ASSERT_TRUE(run.wait_for_output("FIRST"));
  // The section's pause is fetched just after its step is drawn: an edit
  // in place at that moment would be read half made, as by any program.
  // The edit comes well inside the pause instead.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  GetParam().edit(door, path);
  const ProcessResult r = run.wait();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "FIRSTNEW2");
}

INSTANTIATE_TEST_SUITE_P(Edits, ConfigurationChange, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit>& edit) {
                           return std::string(edit.param.name);
                         });

}  // namespace
}  // namespace vorlix::testing
