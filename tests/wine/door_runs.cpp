// The runs of a door on a caller's line that the wine tests compare, and
// the build's zip unpacked.

#include "wine/door_runs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/installed_door.h"
#include "support/process.h"
#include "support/wine.h"

namespace vorlix::testing::door_runs {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Three things end the loop: the text found, the far end closed, or the limit passed. An empty
// text changes the meaning to "read what is left": a quiet 300 ms or a close then counts as
// success, so that form suits only a door that has already ended. Bytes past the text stay in
// received_, and a later call searches them before it reads again.
bool SocketCaller::read_until(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (fd_.get() >= 0 && Clock::now() < deadline) {
    if (!text.empty() && received_.find(text) != std::string::npos) return true;
    pollfd p{fd_.get(), POLLIN, 0};
    if (::poll(&p, 1, 300) <= 0) {
      // With a text awaited, a quiet poll only goes round to check the deadline again, so a call
      // can overrun its limit by up to 300 ms.
      if (text.empty()) return true;
      continue;
    }
    char buf[4096];
    const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
    // A close before the awaited text is a failure: received_ was searched at the top of this
    // round and nothing has been added since.
    if (n <= 0) return text.empty();
    received_.append(buf, static_cast<std::size_t>(n));
  }
  // The last read may have completed the text just as the deadline passed, hence one more search.
  return text.empty() || received_.find(text) != std::string::npos;
}

UniqueFd connect_to(int port) {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  return s;
}

// The port is left at 0, so the system picks a free one and getsockname writes it back into a.
// Runs side by side therefore never fight over a fixed number.
TcpPair::TcpPair() {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener.get(), 1) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &size) != 0)
    throw std::runtime_error("listen");
  // One thread can connect before it accepts, because the listening socket's backlog completes the
  // connection; in the other order accept4 would block for good.
  caller = connect_to(ntohs(a.sin_port));
  host = UniqueFd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

const char* name_of(Line line) {
  switch (line) {
    case Line::door32_socket:
      return "a DOOR32.SYS socket";
    case Line::door32_serial:
      return "a DOOR32.SYS serial port";
    case Line::serial_dorinfo:
      return "COM1 of DORINFO1.DEF";
    case Line::serial_door_sys:
      return "COM1 of DOOR.SYS";
    case Line::serial_door_sys_com10:
      return "COM10: of DOOR.SYS";
    case Line::stdio_socket:
      return "STDIO on a socket";
    case Line::stdio_pipe:
      return "STDIO on a pipe";
  }
  return "?";
}

// ms_after_hang_up stays out of the comparison, since two runs never take the same time.
bool operator==(const CallerRun& a, const CallerRun& b) {
  return a.exit_code == b.exit_code && a.caller_bytes == b.caller_bytes;
}

void PrintTo(const CallerRun& r, std::ostream* os) {
  *os << "exit " << r.exit_code << ", caller " << ::testing::PrintToString(r.caller_bytes);
}

namespace {

// The door file of a line: its name and text. The Linux door's serial
// line is COM1 of DORINFO1.DEF, which [PORTS] names.
std::pair<std::string, std::string> door_file_of(Door which, Line line,
                                                 const std::string& graphics) {
  // The 7 is the descriptor number that run_door gives the Linux door's inherited socket; the two
  // must agree.
  if (line == Line::door32_socket) return {"DOOR32.SYS", door32("2", "7", graphics)};
  if (line == Line::door32_serial && which == Door::windows_door) return {"DOOR32.SYS", {}};
  if (line == Line::serial_door_sys && which == Door::windows_door)
    return {"DOOR.SYS", door_sys("COM1", graphics == "1" ? "GR" : "NG")};
  if (line == Line::serial_door_sys_com10 && which == Door::windows_door)
    return {"DOOR.SYS", door_sys("COM10:", graphics == "1" ? "GR" : "NG")};
  return {"DORINFO1.DEF", door_file("COM1", graphics)};
}

}  // namespace

// Sets up the door's folder and line, starts the door, plays the caller and collects the result.
// Without in_place a fresh door is installed; in_place is for the Windows door alone, as the Linux
// branch takes its options from installed, which is then empty.
CallerRun run_door(Door which, const DoorSetup& s, Line line,
                   const std::optional<std::string>& hang_up_after,
                   const std::optional<DoorFolder>& in_place) {
  const bool windows = which == Door::windows_door;
  std::optional<InstalledDoor> installed;
  if (!in_place)
    installed.emplace(windows ? "GLOW.EXE" : "glow",
                      windows ? wine::windows_build() + "/vorlix.exe" : std::string());
  const DoorFolder door = in_place ? *in_place
                                   : DoorFolder{installed->dir().path().string(), installed->path(),
                                                windows ? "GLOW.CTL" : "glow.CTL"};
  const auto [file_name, file_text] = door_file_of(which, line, s.graphics);
  const std::string main =
      "STRINGANZ=" + std::to_string(s.strings) + "\r\nDOORINFO=" + file_name + "\r\n" + s.main;
  const bool serial = line == Line::serial_dorinfo || line == Line::serial_door_sys ||
                      line == Line::serial_door_sys_com10 || line == Line::door32_serial;
  const bool stdio = line == Line::stdio_socket || line == Line::stdio_pipe;
  std::optional<PtyCaller> pty;
  std::optional<wine::ComPort> com;
  std::string com1;  // [PORTS] COM1
  if (serial) {
    pty.emplace();
    // The Windows door opens \\.\COMn itself.
    if (windows)
      com.emplace(line == Line::serial_door_sys_com10 ? 10 : 1, pty->slave_path());
    else
      com1 = pty->slave_path();
  }
  if (stdio) com1 = "STDIO";
  write_file(door.folder + "/" + door.config_name, InstalledDoor::config(main, com1, s.sections));
  // The test host starts the Windows door on these lines, and writes
  // DOOR32.SYS for it (which a STDIO line's door file leaves unread).
  const bool hosted =
      windows && (line == Line::door32_socket || line == Line::door32_serial || stdio);
  // On a STDIO line the configuration names DORINFO1.DEF, which the host doesn't write, so it has
  // to come from here even when the run is hosted.
  if (!hosted || stdio) write_file(door.folder + "/" + file_name, file_text);

  ProcessOptions o;
  std::optional<SocketCaller> caller;
  std::optional<TcpPair> tcp;
  UniqueFd stdio_end;
  if (hosted) {
    // The test host accepts the caller (or opens COM1) and writes
    // DOOR32.SYS itself.
    std::vector<std::string> args = {"--emulation", s.graphics};
    if (line == Line::door32_serial) args.insert(args.end(), {"--serial", "COM1"});
    if (line == Line::stdio_socket) args.emplace_back("--stdio");
    if (line == Line::stdio_pipe) args.emplace_back("--stdio-pipe");
    args.push_back(door.program);
    o = wine::program_options(wine::windows_program("door_host"), args);
  } else if (windows) {
    o = wine::program_options(door.program, {});
  } else {
    o = installed->options();
  }
  o.cwd = door.folder;
  o.capture_err = true;
  o.timeout = 60s;
  if (!windows && line == Line::door32_socket) {
    tcp.emplace();
    // tcp keeps the host's end open here until the function returns, so the caller sees no close
    // when this door ends; the final read stops on the quiet line instead.
    o.inherit = {{tcp->host.get(), 7}};
    caller.emplace(std::move(tcp->caller));
  } else if (!windows && stdio) {
    int fds[2];
    if (line == Line::stdio_socket) {
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair");
      stdio_end = UniqueFd(fds[0]);
      caller.emplace(UniqueFd(fds[1]));
      // A pipe runs one way, so only the socket also serves as standard input.
      o.stdin_fd = stdio_end.get();
    } else {
      if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      stdio_end = UniqueFd(fds[1]);
      caller.emplace(UniqueFd(fds[0]));
    }
    o.stdout_fd = stdio_end.get();
  }
  Process p(o);
  // The door holds its own copy by now. Were this one left open, the caller's end would never
  // report a close.
  stdio_end.reset();
  if (windows && !serial) {
    // The host's "port N" line, then the call.
    if (!p.wait_for_output("\n")) throw std::runtime_error("the host tells no port");
    // Skips the five characters of "port ": from "port 40123" stoi reads 40123 and stops at the
    // line's end.
    caller.emplace(connect_to(std::stoi(p.output().substr(5))));
  }
  Clock::time_point hung_up{};
  if (hang_up_after) {
    const bool arrived = pty ? pty->wait_for(*hang_up_after) : caller->read_until(*hang_up_after);
    EXPECT_TRUE(arrived) << "the bytes before the pause never came";
    std::this_thread::sleep_for(200ms);
    // Taken just before the hang-up, so the measured time covers the hang-up itself and the wait
    // for the door.
    hung_up = Clock::now();
    if (pty)
      pty->hang_up();
    else
      caller->hang_up();
  }
  const ProcessResult r = p.wait();
  CallerRun run{r.exit_code, {}, 0};
  if (hang_up_after) {
    run.ms_after_hang_up =
        std::chrono::duration<double, std::milli>(Clock::now() - hung_up).count();
    // The caller's end is closed by now, so the result is what had arrived before the hang-up.
    run.caller_bytes = pty ? pty->received() : caller->received();
  } else if (pty) {
    run.caller_bytes = pty->received_after_exit();
  } else {
    // Comes after the wait, when a quiet line can only mean that nothing more will follow.
    caller->read_until({});
    run.caller_bytes = caller->received();
  }
  // The doors' expected ends are 0 and 1; with another code the error output is reported, as
  // comparing runs would show only the number.
  if (windows && r.exit_code != 0 && r.exit_code != 1) ADD_FAILURE() << r.err;
  return run;
}

// A failed unpacking is recorded but doesn't throw, so the object exists and the test goes on with
// a folder that may be absent.
UnpackedZip::UnpackedZip() {
  const std::string zip = wine::windows_build() + "/vorlix-" VORLIX_VERSION_TEXT "-win64.zip";
  const ProcessResult r = run_program(dir_.path(), VORLIX_CMAKE, {"-E", "tar", "xf", zip});
  EXPECT_EQ(r.exit_code, 0) << zip << ": " << r.err;
}

std::string UnpackedZip::folder() const {
  return (dir_.path() / ("vorlix-" VORLIX_VERSION_TEXT "-win64")).string();
}

}  // namespace vorlix::testing::door_runs
