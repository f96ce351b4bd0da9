// The real door behind the hosts that hand it a caller: a door32.sys socket
// on loopback TCP, standard I/O on a socket pair or a pipe, handles it must
// refuse, a caller on standard I/O who must get nothing of the operator's
// screen, and a real telnet server (socat as inetd, Debian's telnetd with
// -E) with a real telnet client in tmux.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/tcp.h>  // struct tcp_info with tcpi_data_segs_in
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "e2e/installed_door.h"
#include "support/pty_pair.h"
#include "support/syslog_capture.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;
using Colours = std::vector<std::pair<std::string, std::string>>;

// What the far end of a socket or pipe receives, read in the background.
class FarEnd {
 public:
  explicit FarEnd(int fd) : fd_(fd), reader_([this] { read_loop(); }) {}
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;
  ~FarEnd() {
    stop_ = true;
    reader_.join();
    close_fd();
  }

  [[nodiscard]] std::string received() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = 20s) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (received().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Everything, once nothing more has come for a while.
  std::string settled() const {
    std::string last = received();
    for (;;) {
      std::this_thread::sleep_for(300ms);
      std::string now = received();
      if (now == last) return now;
      last = std::move(now);
    }
  }
  // The far end goes away: the caller hangs up, the reader of a pipe is gone.
  void close_fd() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  [[nodiscard]] int fd() const { return fd_; }

 private:
  void read_loop() {
    char buf[4096];
    while (!stop_) {
      int fd;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        fd = fd_;
      }
      if (fd < 0) return;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      if (fd_ < 0) return;
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) received_.append(buf, static_cast<std::size_t>(n));
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string received_;
  std::thread reader_;
};

// A call on loopback TCP: the caller's end and the host's end.
struct TcpCall {
  TcpCall() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      throw std::runtime_error("listen");
    caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("connect");
    host = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  ~TcpCall() {
    if (host >= 0) ::close(host);
  }
  int caller = -1;  // handed to a FarEnd, which closes it
  int host = -1;
};

// Every byte 255 doubled, as a telnet connection carries it.
std::string telnet_escaped(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    out += c;
    if (c == '\xff') out += c;
  }
  return out;
}

const std::string kMain = "STRINGANZ=1\r\nDOORINFO=door32.sys\r\nSTARTCLS=Y\r\n";
const std::string kText = std::string("Glow") + '\xff' + "on";  // 255: a blank in code page 437

// The bytes of one run of string_section(1, kText, 10, 5, colours).
std::string presentation(bool complete) {
  return "\x1b[2J" + step_bytes("\x1b[0;31m", "\x1b[44m", 5, 10, kText) +
         step_bytes("\x1b[1;37m", "\x1b[40m", 5, 10, kText) + (complete ? kEndBytes : "");
}
const Colours kColours = {{"FG_RED", "BG_BLUE"}, {"FG_WHITE", "BG_BLACK"}};

// One whole run of the door on a door32.sys telnet socket (handle 7): how
// it ended, what the caller received, and in how many TCP segments.
struct SocketRun {
  ProcessResult result;
  std::string received;
  unsigned data_segments = 0;  // the segments that carried data to the caller
};
SocketRun run_on_socket(const InstalledDoor& door) {
  door.dir().write("door32.sys", door32("2", "7", "1"));
  TcpCall call;
  FarEnd caller(call.caller);
  auto o = door.options();
  o.inherit = {{call.host, 7}};
  SocketRun run{run_process(o), {}};
  run.received = caller.settled();
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(caller.fd(), IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
    run.data_segments = info.tcpi_data_segs_in;
  return run;
}

// Each flush of the door is one write, so each colour step leaves in one
// TCP segment: the caller's side counts the segments that carried data.
TEST(Door32Socket, ThePresentationArrivesByteForByteWith255DoubledAStepASegment) {
  InstalledDoor door("glow");
  door.write_config(
      InstalledDoor::config(kMain, "", string_section(1, kText, 10, 5, kColours, 30, 30)));
  const SocketRun run = run_on_socket(door);
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.received, telnet_escaped(presentation(true)));
  EXPECT_EQ(run.result.out, "Glow\u00a0onGlow\u00a0on") << "the operator's screen, as text";
  EXPECT_EQ(run.data_segments, 4U) << "the start clear, two steps, the closing code";
}

TEST(Door32Socket, ThePeerClosingAfterTwoStepsEndsTheRun) {
  InstalledDoor door("glow");
  Colours colours = kColours;
  colours.emplace_back("FG_GREEN", "BG_BLACK");
  door.write_config(
      InstalledDoor::config(kMain, "", string_section(1, kText, 10, 5, colours, 1000)));
  door.dir().write("door32.sys", door32("2", "7", "1"));
  TcpCall call;
  FarEnd caller(call.caller);
  auto o = door.options();
  o.inherit = {{call.host, 7}};
  Process p(o);
  const std::string two_steps = telnet_escaped(presentation(false));
  ASSERT_TRUE(caller.wait_for(two_steps));
  ::shutdown(caller.fd(), SHUT_WR);  // the caller's side closes; it can still be read
  const auto r = p.wait();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("CÆRRIεR DRσPεD"), std::string::npos);
  EXPECT_EQ(caller.settled(), two_steps) << "nothing more is sent";
}

// A host that keeps the caller on the slave of a pseudo-terminal may hand
// the door the master as a comm type 1 handle: the presentation goes to
// that master, so the caller gets it, and the slave's settings come back.
TEST(Door32Terminal, AHandedOverMasterCarriesThePresentationToItsCaller) {
  InstalledDoor door("glow");
  door.write_config(InstalledDoor::config(kMain, "", string_section(1, kText, 10, 5, kColours)));
  door.dir().write("door32.sys", door32("1", "7", "1"));
  PtyPair pty;
  const int slave = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  cfmakeraw(&before);  // the caller's side passes every byte as it is
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &before), 0);
  FarEnd caller(slave);
  auto o = door.options();
  o.inherit = {{pty.master(), 7}};
  const auto r = run_process(o);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(caller.settled(), presentation(true));
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.master(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(Door32Socket, AUtf8CallerGetsUtf8AndNothingDoubled) {
  InstalledDoor door("glow");
  const std::string text = "\xdb\xb2" + kText;  // two blocks before it
  door.write_config(InstalledDoor::config(kMain + "CHARSET=UTF-8\r\n", "",
                                          string_section(1, text, 10, 5, kColours)));
  const SocketRun run = run_on_socket(door);
  EXPECT_EQ(run.result.exit_code, 0);
  const std::string shown = "\u2588\u2593Glow\u00a0on";
  EXPECT_EQ(run.received, "\x1b[2J" + step_bytes("\x1b[0;31m", "\x1b[44m", 5, 10, shown) +
                              step_bytes("\x1b[1;37m", "\x1b[40m", 5, 10, shown) + kEndBytes)
      << "no byte 255 to double";
  EXPECT_EQ(run.result.out, shown + shown) << "the operator's screen as ever";
}

enum class Stdio { socket_pair, pipe };

struct StdioLine {
  explicit StdioLine(Stdio kind) {
    int fds[2];
    if (kind == Stdio::socket_pair) {
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
      door = fds[0];
      far = fds[1];
    } else {
      if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
      door = fds[1];
      far = fds[0];
    }
    socket = kind == Stdio::socket_pair;
  }
  ~StdioLine() { ::close(door); }
  // The door's standard output, and its standard input too for a socket.
  void give_to(ProcessOptions& o) const {
    o.stdout_fd = door;
    if (socket) o.stdin_fd = door;
  }
  int door = -1;
  int far = -1;  // handed to a FarEnd
  bool socket = false;
};

const std::string kStdioMain = "STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n";

TEST(StandardIo, TheLineIsStandardOutputByteForByteWithoutEscapes) {
  for (const Stdio kind : {Stdio::socket_pair, Stdio::pipe}) {
    InstalledDoor door("glow");
    door.write_door_file("COM1", "1");
    door.write_config(
        InstalledDoor::config(kStdioMain, "STDIO", string_section(1, kText, 10, 5, kColours)));
    StdioLine line(kind);
    FarEnd caller(line.far);
    auto o = door.options();
    line.give_to(o);
    const auto r = run_process(o);
    EXPECT_EQ(r.exit_code, 0) << line.socket;
    EXPECT_EQ(caller.settled(), presentation(true))
        << (line.socket ? "socket pair" : "pipe") << ": the presentation alone, unescaped";
  }
}

TEST(StandardIo, AutoSpeaksUtf8ToACallerWhoseLocaleNamesIt) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;  // for env(1)
    std::string charset;                   // the key's value
    std::string door_file;
    bool utf8;
  };
  const std::vector<std::string> no_locale = {"-u", "LC_ALL", "-u", "LC_CTYPE", "-u", "LANG"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = no_locale;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"LANG names UTF-8", with({"LANG=en_GB.UTF-8"}), "AUTO", "DORINFO1.DEF", true},
      {"LC_ALL says otherwise", with({"LANG=en_GB.UTF-8", "LC_ALL=C"}), "AUTO", "DORINFO1.DEF",
       false},
      {"no locale", no_locale, "AUTO", "DORINFO1.DEF", false},
      {"CP437 whatever the locale", with({"LANG=C.UTF-8"}), "CP437", "DORINFO1.DEF", false},
      {"a DOOR.SYS", with({"LC_CTYPE=C.UTF-8"}), "auto", "DOOR.SYS", true},
  };
  for (const Case& c : cases) {
    InstalledDoor door("glow");
    door.write_door_file("COM1", "1");
    door.dir().write("DOOR.SYS", door_sys("COM1:", "GR", 30));
    door.write_config(InstalledDoor::config(
        "STRINGANZ=1\r\nDOORINFO=" + c.door_file + "\r\nCHARSET=" + c.charset + "\r\n", "STDIO",
        string_section(1, "\xb0\xb1\xb2", 1, 1, {{"FG_RED", "BG_BLUE"}})));
    StdioLine line(Stdio::socket_pair);
    FarEnd caller(line.far);
    auto o = door.options();
    o.program = "/usr/bin/env";
    o.args = c.environment;
    o.args.push_back(door.path());
    line.give_to(o);
    EXPECT_EQ(run_process(o).exit_code, 0) << c.what;
    const std::string shown = c.utf8 ? "\u2591\u2592\u2593" : "\xb0\xb1\xb2";
    EXPECT_EQ(caller.settled(), step_bytes("\x1b[0;31m", "\x1b[44m", 1, 1, shown) + kEndBytes)
        << c.what;
  }
}

TEST(StandardIo, ARelayThatEndsWithTheDoorStillGetsTheClosingSequence) {
  // A front end on a pseudo-terminal that ends the call as soon as the door
  // ends (as inetutils-telnetd does), reading its side only every 100 ms: a
  // loaded host. What it has not read when the door is gone is lost.
  InstalledDoor door("glow");
  door.write_door_file("COM1", "1");
  door.write_config(
      InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n", "STDIO",
                            string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}}, 1, 1)));
  for (int run = 1; run <= 3; ++run) {
    const PtyPair pty;
    const int slave = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    auto o = door.options();
    o.stdout_fd = slave;
    o.stdin_fd = slave;
    Process p(o);
    ::close(slave);
    std::string relayed;
    bool door_ended = false;
    while (!door_ended) {
      std::this_thread::sleep_for(100ms);
      siginfo_t ended{};  // left to be reaped by p.wait()
      door_ended =
          ::waitid(P_PID, static_cast<id_t>(p.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          ended.si_pid == p.pid();
      if (door_ended) break;  // the relay ends the call with the door
      pollfd ready{pty.master(), POLLIN, 0};
      while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
        const std::string some = pty.read_some();
        if (some.empty()) break;
        relayed += some;
      }
    }
    EXPECT_EQ(p.wait().exit_code, 0);
    EXPECT_EQ(relayed, step_bytes("\x1b[0;31m", "\x1b[44m", 1, 1, "Glow") + kEndBytes)
        << "run " << run;
  }
}

TEST(StandardIo, TheReadingEndClosedMidRunEndsTheRun) {
  for (const Stdio kind : {Stdio::socket_pair, Stdio::pipe}) {
    InstalledDoor door("glow");
    door.write_door_file("COM1", "1");
    door.write_config(InstalledDoor::config(kStdioMain, "STDIO",
                                            string_section(1, kText, 10, 5, kColours, 1000)));
    StdioLine line(kind);
    FarEnd caller(line.far);
    auto o = door.options();
    line.give_to(o);
    Process p(o);
    ASSERT_TRUE(caller.wait_for(step_bytes("\x1b[0;31m", "\x1b[44m", 5, 10, kText)));
    caller.close_fd();  // during the first step's pause
    EXPECT_EQ(p.wait().exit_code, 1) << (line.socket ? "socket pair" : "pipe");
  }
}

TEST(StandardIo, ACallerOnStandardIoGetsNothingOfTheOperatorsScreen) {
  struct Case {
    const char* what;
    std::string config_main;
    std::string graphics;
  };
  const Case cases[] = {
      {"a refused graphics mode", kStdioMain, "0"},
      {"a missing key of [MAIN]", "DOORINFO=DORINFO1.DEF\r\n", "1"},
      {"a missing key of a section", "STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n", "1"},
  };
  for (const Case& c : cases) {
    InstalledDoor door("glow");
    door.write_door_file("COM1", c.graphics);
    door.write_config(InstalledDoor::config(c.config_main, "STDIO", ""));
    StdioLine line(Stdio::socket_pair);
    ASSERT_EQ(::write(line.far, "keys", 4), 4) << "the caller types";
    FarEnd caller(line.far);
    auto o = door.options();
    line.give_to(o);
    const auto r = run_process(o);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(caller.settled(), "") << c.what;
    char keys[8] = {};
    EXPECT_EQ(::recv(line.door, keys, sizeof keys, MSG_DONTWAIT), 4) << c.what;
    EXPECT_STREQ(keys, "keys") << c.what << ": the door read nothing of the caller's";
  }
}

TEST(EveryKindOfLine, AHangUpInsideALongPauseEndsTheRunAtOnce) {
  // The first step's pause is 9999 ms: a hang-up in it ends the run within
  // the carrier message's own pause. The bound has room for a loaded
  // machine and still fails a door that waits for the pause to end.
  const auto bound = 4s;
  const std::string section =
      string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}, {"FG_WHITE", "BG_BLUE"}}, 9999);
  const std::string first_step = step_bytes("\x1b[0;31m", "\x1b[44m", 1, 1, "Glow");
  enum class Kind { pty, stdio_pipe, stdio_socket, door32_socket };
  for (const Kind kind : {Kind::pty, Kind::stdio_pipe, Kind::stdio_socket, Kind::door32_socket}) {
    const char* what = kind == Kind::pty            ? "a pseudo-terminal by path"
                       : kind == Kind::stdio_pipe   ? "a pipe on standard output"
                       : kind == Kind::stdio_socket ? "a socket on standard I/O"
                                                    : "a door32.sys socket";
    InstalledDoor door("glow");
    door.write_door_file("COM1", "1");
    door.dir().write("door32.sys", door32("2", "7", "1"));
    auto o = door.options();
    std::optional<PtyCaller> pty;
    std::optional<StdioLine> stdio;
    std::optional<TcpCall> tcp;
    std::optional<FarEnd> far;
    std::string main = "STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n";
    std::string com1 = "STDIO";
    if (kind == Kind::pty) {
      pty.emplace();
      com1 = pty->slave_path();
    } else if (kind == Kind::door32_socket) {
      tcp.emplace();
      far.emplace(tcp->caller);
      o.inherit = {{tcp->host, 7}};
      main = "STRINGANZ=1\r\nDOORINFO=door32.sys\r\n";
    } else {
      stdio.emplace(kind == Kind::stdio_pipe ? Stdio::pipe : Stdio::socket_pair);
      far.emplace(stdio->far);
      stdio->give_to(o);
    }
    door.write_config(InstalledDoor::config(main, com1, section));
    Process p(o);
    ASSERT_TRUE(pty ? pty->wait_for(first_step) : far->wait_for(telnet_escaped(first_step)))
        << what;
    std::this_thread::sleep_for(200ms);  // well inside the pause
    const auto hung_up = std::chrono::steady_clock::now();
    if (pty)
      pty->hang_up();
    else
      far->close_fd();
    const auto r = p.wait();
    const auto took = std::chrono::steady_clock::now() - hung_up;
    EXPECT_EQ(r.exit_code, 1) << what;
    EXPECT_LT(took, bound) << what << ": "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                           << " ms";
    if (kind == Kind::pty) {
      EXPECT_NE(r.out.find("CÆRRIεR DRσPεD"), std::string::npos) << r.out;
      EXPECT_GE(took, 1s) << "the message's own pause stays";
    }
  }
}

TEST(EveryKindOfSocket, APeerThatHalfClosesWhileAWriteWaitsHasHungUp) {
  // The caller reads nothing, so the door's write waits for room; the caller
  // types, then shuts its sending side down (shutdown(SHUT_WR)), a hang-up
  // as a pause sees it. The waiting write must see it too, long before the
  // 60 s stall limit, and without reading what the caller typed. The bound
  // has room for the carrier message's pause and a loaded machine.
  const auto bound = 4s;
  const std::string flood =
      string_section(1, std::string(79, 'X'), 1, 1, Colours(4000, {"FG_RED", "BG_BLUE"}), 0);
  for (const bool door32_socket : {true, false}) {
    const char* what = door32_socket ? "a door32.sys socket" : "a socket on standard I/O";
    InstalledDoor door("glow");
    door.write_door_file("COM1", "1");
    door.dir().write("door32.sys", door32("2", "7", "1"));
    auto o = door.options();
    std::optional<TcpCall> tcp;
    std::optional<StdioLine> stdio;
    int caller = -1;
    int door_end = -1;  // the same socket as the door's, kept by the host
    if (door32_socket) {
      tcp.emplace();
      // Small buffers, so that the presentation fills them.
      const int size = 16 * 1024;
      ::setsockopt(tcp->host, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
      ::setsockopt(tcp->caller, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      o.inherit = {{tcp->host, 7}};
      caller = tcp->caller;
      door_end = tcp->host;
      door.write_config(InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=door32.sys\r\n", "", flood));
    } else {
      stdio.emplace(Stdio::socket_pair);
      stdio->give_to(o);
      caller = stdio->far;
      door_end = stdio->door;
      door.write_config(
          InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n", "STDIO", flood));
    }
    Process p(o);
    // The line is full: the door waits for room.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (pollfd room{door_end, POLLOUT, 0};
         ::poll(&room, 1, 0) == 1 && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(::write(caller, "keys", 4), 4) << what;
    std::this_thread::sleep_for(200ms);
    const auto half_closed = std::chrono::steady_clock::now();
    ASSERT_EQ(::shutdown(caller, SHUT_WR), 0) << what;
    const auto r = p.wait();
    const auto took = std::chrono::steady_clock::now() - half_closed;
    EXPECT_EQ(r.exit_code, 1) << what;
    EXPECT_LT(took, bound) << what << ": "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                           << " ms";
    char keys[8] = {};
    EXPECT_EQ(::recv(door_end, keys, sizeof keys, MSG_DONTWAIT), 4) << what;
    EXPECT_STREQ(keys, "keys") << what << ": the door read nothing of the caller's";
    ::close(caller);
  }
}

// A handle the door must refuse, one case a test so that their message
// pauses pass side by side.
struct RefusedHandle {
  const char* name;
  const char* comm;
  const char* emulation;
  enum { nothing, file, pipe, socket } inherit;
  const char* message;
};

void PrintTo(const RefusedHandle& c, std::ostream* os) {
  *os << c.name;
}

constexpr const char* kHandleMessage = "CσU£D∩'T σPε∩ CσMPσRT >> HANDLE 9 <<";
constexpr const char* kGraphicsMessage = "only ÆSC / only ÆVÆTÆR";

const RefusedHandle kRefusedHandles[] = {
    {"NotOpen", "2", "1", RefusedHandle::nothing, kHandleMessage},
    {"RegularFile", "2", "1", RefusedHandle::file, kHandleMessage},
    {"PipeWhereASocketIsDue", "2", "1", RefusedHandle::pipe, kHandleMessage},
    {"PipeWhereATerminalIsDue", "1", "1", RefusedHandle::pipe, kHandleMessage},
    {"CommType9", "9", "1", RefusedHandle::socket, kHandleMessage},
    {"EmulationAscii", "2", "0", RefusedHandle::socket, kGraphicsMessage},
    {"EmulationAvatar", "2", "2", RefusedHandle::socket, kGraphicsMessage},
};

class Door32Refused : public ::testing::TestWithParam<RefusedHandle> {};

TEST_P(Door32Refused, TheHandleIsRefusedAndLeftAlone) {
  const RefusedHandle& c = GetParam();
  InstalledDoor door("glow");
  door.write_config(InstalledDoor::config(kMain, "", string_section(1, kText, 1, 1, kColours)));
  door.dir().write("door32.sys", door32(c.comm, "9", c.emulation));
  const std::string file = door.dir().write("call.log", "precious\n");
  int pipe[2] = {-1, -1};
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  TcpCall call;
  const int file_fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  FarEnd pipe_reader(pipe[0]);
  FarEnd caller(call.caller);
  auto o = door.options();
  if (c.inherit == RefusedHandle::file) o.inherit = {{file_fd, 9}};
  if (c.inherit == RefusedHandle::pipe) o.inherit = {{pipe[1], 9}};
  if (c.inherit == RefusedHandle::socket) o.inherit = {{call.host, 9}};
  const auto r = run_process(o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  EXPECT_EQ(read_file(file), "precious\n");
  ::close(pipe[1]);
  ::close(file_fd);
  EXPECT_EQ(pipe_reader.settled(), "");
  EXPECT_EQ(caller.settled(), "");
}

INSTANTIATE_TEST_SUITE_P(Handles, Door32Refused, ::testing::ValuesIn(kRefusedHandles),
                         [](const ::testing::TestParamInfo<RefusedHandle>& test) {
                           return std::string(test.param.name);
                         });

TEST(TelnetHost, TheCallerSeesThePresentationAndAHangUpEndsTheDoor) {
  // The host of one node: socat accepts the call, as inetd would, and runs
  // Debian's telnetd, which gives the door a pseudo-terminal on standard
  // I/O. The door is the -E program itself, with this node's door file.
  InstalledDoor door("glow");
  door.write_door_file("COM1", "1");
  door.write_config(InstalledDoor::config(
      "STRINGANZ=1\r\nSTARTCLS=Y\r\n", "STDIO",
      string_section(1, "Hello telnet", 10, 5,
                     {{"FG_YELLOW", "BG_BLUE"}, {"FG_WHITE", "BG_RED"}, {"FG_GREEN", "BG_BLACK"}},
                     9999)));  // the hang-up ends the pause: a long one only widens the window
  const std::string node =
      door.dir().write("node1.sh", "#!/bin/sh\nexec /usr/sbin/telnetd -h -E \"" + door.path() +
                                       " -D " + door.dir().file("DORINFO1.DEF") + "\"\n");
  std::filesystem::permissions(node, std::filesystem::perms::owner_all);
  const int port_number = free_port();
  const std::string port = std::to_string(port_number);

  SyslogCapture log;  // the door's exit code and ending come from its log line
  ProcessOptions host;
  host.program = "/usr/bin/socat";
  host.args = {"TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr", "EXEC:" + node + ",nofork"};
  host.in_child = log.in_child();
  Process server(host);
  ASSERT_TRUE(wait_for_listener(port_number)) << "socat never listened on " << port;

  // The caller: Debian's telnet client in a terminal.
  TmuxSession telnet({"/usr/bin/telnet", "127.0.0.1", port}, 80, 25);
  ASSERT_TRUE(telnet.wait_for_text("Hello telnet", 20s)) << [&] {
    const VtermScreen s = telnet.capture();
    std::string rows;
    for (int y = 1; y <= 6; ++y) rows += s.text(y) + "\n";
    for (const std::string& line : log.wait_for_lines(1, 1s)) rows += "log: " + line + "\n";
    return rows;
  }();
  const VtermScreen screen = telnet.capture();
  EXPECT_EQ(screen.text(5).substr(9, 12), "Hello telnet") << "at its place";
  EXPECT_EQ(screen.cell(10, 5).bg, 1) << "in its colours: the first step";
  EXPECT_EQ(screen.cell(10, 5).fg % 8, 6) << "yellow (brown made bright)";

  // The caller hangs up in the first step's pause.
  telnet.send_key("C-]");
  telnet.send_text("quit\r");
  const auto lines = log.wait_for_lines_of("glow", 1, 20s);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(SyslogCapture::message_of(lines[0]), "carrier dropped; exit 1; config " +
                                                     door.dir().file("glow.CTL") +
                                                     "; line COM1 standard output; charset CP437");
  EXPECT_FALSE(server.wait().timed_out) << "the host ends with its call";
}

}  // namespace
}  // namespace vorlix::testing
