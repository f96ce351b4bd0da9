// A run of the Windows door under wine, or of the Linux door of this build,
// on one kind of caller's line, for the tests that compare the two: what
// the caller receives and the run's exit code. And the build's zip,
// unpacked as a sysop unpacks it.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "common/unique_fd.h"
#include "support/temp_dir.h"

namespace vorlix::testing::door_runs {

// What a caller on a socket receives, read until the far end closes, the
// text has come or the line stays quiet (once the door has ended).
class SocketCaller {
 public:
  explicit SocketCaller(UniqueFd fd) : fd_(std::move(fd)) {}
  bool read_until(const std::string& text,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(30000));
  void hang_up() { fd_.reset(); }
  [[nodiscard]] const std::string& received() const { return received_; }

 private:
  UniqueFd fd_;
  std::string received_;
};

UniqueFd connect_to(int port);

// A connected pair on loopback TCP for the Linux door: the caller's end
// and the host's end, which the door inherits.
struct TcpPair {
  TcpPair();
  UniqueFd caller;
  UniqueFd host;
};

enum class Door { linux_door, windows_door };
enum class Line {
  door32_socket,
  door32_serial,
  serial_dorinfo,
  serial_door_sys,
  serial_door_sys_com10,
  stdio_socket,
  stdio_pipe
};

const char* name_of(Line line);

// The configuration's [MAIN] lines beyond STRINGANZ and DOORINFO, the door
// file's graphics mode and the sections.
struct DoorSetup {
  std::string main;
  std::string graphics;
  std::string sections;
  int strings = 1;
};

struct CallerRun {
  int exit_code = -1;
  std::string caller_bytes;
  double ms_after_hang_up = 0;  // from the hang-up to the end, when asked for one
};

bool operator==(const CallerRun& a, const CallerRun& b);
void PrintTo(const CallerRun& r, std::ostream* os);

// A Windows door already in place: its folder (the run's working folder,
// where its door file goes), the program and its configuration's name.
struct DoorFolder {
  std::string folder;
  std::string program;
  std::string config_name;
};

// One run of a door on the line; when hang_up_after is given, the caller
// hangs up 200 ms after those bytes have come (inside the pause that
// follows). The Windows door is the build's vorlix.exe copied as GLOW.EXE
// into a fresh folder, or the one in place given.
CallerRun run_door(Door which, const DoorSetup& s, Line line,
                   const std::optional<std::string>& hang_up_after = std::nullopt,
                   const std::optional<DoorFolder>& in_place = std::nullopt);

// The build's zip, unpacked into a folder of the test's own: the folder
// vorlix-VERSION-win64 as a sysop finds it.
class UnpackedZip {
 public:
  UnpackedZip();
  [[nodiscard]] std::string folder() const;
  [[nodiscard]] std::string file(const std::string& name) const { return folder() + "/" + name; }

 private:
  TempDir dir_;
};

}  // namespace vorlix::testing::door_runs
