// The door information file and the configuration as the real program
// reads them when they are not what they should be: a FIFO or an endless
// device where the door file should be, and lines far longer than any
// block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e/installed_door.h"

namespace vorlix::testing {
namespace {

const std::string kGraphicsMessage =
    "\n ■ THIS PRσGRÆMM DσεS∩'T SUPPσRT -- only ÆSC / only ÆVÆTÆR ... \n";

std::string config_with_door_file(const std::string& door_file, const std::string& prefix = "") {
  return prefix + InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=" + door_file + "\r\n", "",
                                        string_section(1, "Hi", 1, 1, {{"FG_RED", "BG_BLACK"}}));
}

// A door file that cannot be read leaves the graphics mode unknown: the
// run ends with the graphics-mode message, at once. The time limit is a
// generous one, so that a door that waits fails here instead of hanging.
TEST(DoorFile, AFifoOrAnEndlessDeviceCannotBeReadAndNothingWaits) {
  InstalledDoor door;
  const std::string fifo = door.dir().file("DOOR.FIFO");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(path);
    door.write_config(config_with_door_file(path));
    auto options = door.options({"/L"});
    options.timeout = std::chrono::milliseconds(30000);
    const ProcessResult r = run_process(options);
    EXPECT_FALSE(r.timed_out) << "the door waited on its door file";
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, kGraphicsMessage);
  }
}

// A configuration whose first line is megabytes long with no line feed
// soon, and a door file whose first line is as long: the door passes over
// them and runs its presentation as ever.
TEST(DoorFile, LinesLongerThanAnyBlockArePassedOver) {
  InstalledDoor door;
  const std::string huge(6 * 1024 * 1024, 'x');
  door.dir().write("DORINFO1.DEF", huge +
                                       "\r\nline 2\r\nline 3\r\nCOM0\r\nline 5\r\nline 6\r\n"
                                       "line 7\r\nline 8\r\nline 9\r\n1\r\n");
  door.write_config(config_with_door_file("DORINFO1.DEF", ";" + huge + "[MAIN]\r\n"));
  const ProcessResult r = door.run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Hi");
}

}  // namespace
}  // namespace vorlix::testing
