// The test host and the wine kit: door_host.exe under wine hands a door its
// caller as DOOR32.SYS does (a TCP caller on Linux, a local call, a serial
// port that is the test's own pseudo-terminal), and a prefix made by the kit
// never maps the machine's serial ports.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/unique_fd.h"
#include "support/door_files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace vorlix::testing {
namespace {

using wine::program_options;
using wine::windows_program;

// The host started under wine in dir, the stand-in door writing text and
// ending with exit_code.
ProcessOptions host_options(const TempDir& dir, const std::vector<std::string>& host_args,
                            const std::string& text, const std::string& exit_code) {
  std::vector<std::string> args = host_args;
  args.insert(args.end(), {windows_program("stand_in_door"), text, exit_code});
  ProcessOptions o = program_options(windows_program("door_host"), args);
  o.cwd = dir.path();
  o.capture_err = true;
  return o;
}

// The N of the host's "port N" line, once it is there (0 without it).
int port_of(const Process& host) {
  if (!host.wait_for_output("\n")) return 0;
  const std::string out = host.output();
  return out.starts_with("port ") ? std::stoi(out.substr(5)) : 0;
}

// A caller on Linux: connects, then reads until the host hangs up.
std::string call_and_read(int port) {
  UniqueFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ADD_FAILURE() << "cannot connect to port " << port;
    return {};
  }
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(s.get(), buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  return got;
}

// Line n (from 1) of a door information file.
std::string line_of(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = text.find("\r\n", at) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

TEST(DoorHost, TheCallerOnASocketGetsTheDoorsBytesAndTheHostEndsWithTheDoorsCode) {
  TempDir dir;
  Process host(host_options(dir, {}, "hello from the door", "7"));
  const int port = port_of(host);
  ASSERT_GT(port, 0) << host.output();
  EXPECT_EQ(call_and_read(port), "hello from the door");
  const ProcessResult r = host.wait();
  EXPECT_EQ(r.exit_code, 7) << r.err;

  const std::string door32 = read_file(dir.file("DOOR32.SYS"));
  EXPECT_EQ(line_of(door32, 1), "2");
  EXPECT_GT(std::stoull(line_of(door32, 2)), 0U) << "the socket's handle";
  EXPECT_EQ(line_of(door32, 10), "1");
  EXPECT_TRUE(door32.ends_with("\r\n"));
}

TEST(DoorHost, ALocalCallNamesNoHandleAndTheDoorWritesToItsStandardOutput) {
  TempDir dir;
  const ProcessResult r = run_process(host_options(dir, {"--local"}, "local text", "0"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "local text");
  const std::string door32 = read_file(dir.file("DOOR32.SYS"));
  EXPECT_EQ(line_of(door32, 1), "0");
  EXPECT_EQ(line_of(door32, 2), "0");
}

// A handle that the door does not have: its write fails, the caller gets
// nothing but the host's hang-up.
TEST(DoorHost, AHandleThatIsNotOpenInTheDoorFailsItsWrite) {
  TempDir dir;
  Process host(host_options(dir, {"--handle", "987654"}, "never seen", "0"));
  const int port = port_of(host);
  ASSERT_GT(port, 0) << host.output();
  EXPECT_EQ(call_and_read(port), "");
  const ProcessResult r = host.wait();
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(line_of(read_file(dir.file("DOOR32.SYS")), 2), "987654");
}

// COM1 is the test's pseudo-terminal and nothing else: the run's prefix has
// no other port, and the door's bytes reach the master side.
TEST(DoorHost, ASerialCallerOnThePseudoTerminalMappedToCom1) {
  EXPECT_TRUE(wine::com_links().empty()) << "the run's prefix maps ports of its own";
  PtyCaller caller;
  const wine::ComPort com1(1, caller.slave_path());
  TempDir dir;
  const ProcessResult r = run_process(host_options(dir, {"--serial", "COM1"}, "on the wire", "0"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(caller.wait_for("on the wire")) << caller.received();
  EXPECT_EQ(line_of(read_file(dir.file("DOOR32.SYS")), 1), "1");
}

// A fresh prefix, made as the kit makes every prefix, and its server
// started (when wine's mount manager places the machine's serial ports):
// no COM port leads anywhere, and the one slot the registry cannot claim is
// held by a folder.
TEST(WinePrefix, AFreshPrefixMapsNoSerialPort) {
  TempDir dir;
  const std::string fresh = dir.file("prefix");
  const std::string script = std::string(VORLIX_SOURCE_DIR) + "/scripts/wine-prefix";
  ProcessOptions create;
  create.program = script;
  create.args = {"start", fresh};
  create.capture_err = true;
  create.timeout = std::chrono::minutes(4);
  const ProcessResult started = run_process(create);
  ASSERT_EQ(started.exit_code, 0) << started.err;
  const auto links = wine::com_links(fresh);
  EXPECT_TRUE(links.empty()) << links.front().first << " -> " << links.front().second;
  EXPECT_TRUE(std::filesystem::is_directory(fresh + "/dosdevices/com256"));
  const std::string registry = read_file(fresh + "/system.reg");
  EXPECT_NE(registry.find("\"COM1\"=\"\""), std::string::npos);
  EXPECT_NE(registry.find("\"COM255\"=\"\""), std::string::npos);
  const ProcessResult stopped = run_program(dir.path(), script, {"stop", fresh});
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
}

}  // namespace
}  // namespace vorlix::testing
