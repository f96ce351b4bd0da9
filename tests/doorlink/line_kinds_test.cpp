// The kinds of caller's line beside a device by path: a socket handed down
// by the host (the telnet escape, the peer's close, the host's connection
// left to it), a pipe, a terminal handle, what each refuses, and writes that
// give way: a line that takes nothing for the stall limit, and a SIGHUP
// during a blocked write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "doorlink/line_device.h"
#include "os/posix/doorlink/devices.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vorlix::doorlink {
namespace {

using namespace std::chrono_literals;
using Kind = LineTarget::Kind;

std::string read_available(int fd) {
  std::string got;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0 || (p.revents & POLLIN) == 0) break;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

struct SocketPair {
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  }
  ~SocketPair() {
    for (const int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  int door() const { return fds[0]; }
  int caller() const { return fds[1]; }
  int fds[2] = {-1, -1};
};

TEST(SocketLine, SendsTheBytesWithEveryByte255Doubled) {
  SocketPair pair;
  auto line = open_line({Kind::socket, {}, pair.door()});
  ASSERT_NE(line, nullptr);
  const std::string bytes = std::string("\x1b[0;31m") + '\xff' + "x" + '\xff' + '\xff';
  EXPECT_EQ(line->write_all(bytes), 0);
  EXPECT_EQ(line->drain(), 0);
  EXPECT_EQ(read_available(pair.caller()),
            std::string("\x1b[0;31m") + "\xff\xff" + "x" + "\xff\xff\xff\xff");
  EXPECT_EQ(line->carrier(), 1);
  EXPECT_EQ(line->close(), 0);
  EXPECT_FALSE(is_open(pair.door())) << "the handle is the door's to close";
  pair.fds[0] = -1;
}

TEST(SocketLine, ThePeersCloseIsALostCarrier) {
  SocketPair pair;
  auto line = open_line({Kind::socket, {}, pair.door()});
  ASSERT_NE(line, nullptr);
  pair.fds[0] = -1;  // the line owns it now
  ASSERT_EQ(::write(pair.caller(), "keys", 4), 4) << "the caller types; the door never reads";
  EXPECT_EQ(line->carrier(), 1) << "bytes waiting to be read are no hang-up";
  ::close(pair.fds[1]);
  pair.fds[1] = -1;
  EXPECT_EQ(line->carrier(), 0);
}

TEST(SocketLine, TheHostKeepsTheConnectionAndWhatTheCallerTyped) {
  SocketPair pair;
  const int host = ::dup(pair.door());  // the host's own descriptor of the call
  {
    auto line = open_line({Kind::socket, {}, pair.door()});
    ASSERT_NE(line, nullptr);
    pair.fds[0] = -1;
    ASSERT_EQ(::write(pair.caller(), "keys", 4), 4);
    EXPECT_EQ(line->write_all(std::string_view("glow")), 0);
    EXPECT_EQ(line->close(), 0);
  }
  EXPECT_EQ(read_available(host), "keys") << "the door read nothing";
  pollfd p{pair.caller(), POLLIN | POLLRDHUP, 0};
  ::poll(&p, 1, 0);
  EXPECT_EQ(p.revents & (POLLRDHUP | POLLHUP), 0) << "no shutdown: the caller is still connected";
  EXPECT_EQ(read_available(pair.caller()), "glow");
  ::close(host);
}

TEST(HandedDownLine, RefusesWhatItsKindCannotUseAndLeavesItAlone) {
  testing::TempDir dir;
  const std::string file = dir.write("door32.sys", "precious\n");
  const int file_fd = ::open(file.c_str(), O_RDWR);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int unconnected = ::socket(AF_UNIX, SOCK_STREAM, 0);
  SocketPair pair;
  struct Case {
    const char* what;
    LineTarget target;
  };
  const Case cases[] = {
      {"a handle that is not open", {Kind::socket, {}, 987}},
      {"a negative handle", {Kind::terminal, {}, -1}},
      {"a regular file as a socket", {Kind::socket, {}, file_fd}},
      {"a regular file as a terminal", {Kind::terminal, {}, file_fd}},
      {"a pipe as a socket", {Kind::socket, {}, pipe_fds[1]}},
      {"an unconnected socket", {Kind::socket, {}, unconnected}},
      {"a socket as a terminal", {Kind::terminal, {}, pair.door()}},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(open_line(c.target), nullptr) << c.what;
    EXPECT_NE(errno, 0) << c.what;
    if (c.target.fd >= 0 && c.target.fd != 987) {
      EXPECT_TRUE(is_open(c.target.fd)) << c.what << ": left open for the host";
    }
  }
  EXPECT_EQ(testing::read_file(file), "precious\n");
  for (const int fd : {file_fd, pipe_fds[0], pipe_fds[1], unconnected}) ::close(fd);
}

using Pty = testing::PtyPair;

TEST(HandedDownLine, ATerminalHandleIsSetRawAndPutBackAndClosed) {
  Pty pty;
  const int handle = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
  termios before{};
  tcgetattr(handle, &before);
  const int flags_before = ::fcntl(handle, F_GETFL);
  const int observer = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
  {
    auto line = open_line({Kind::terminal, {}, handle});
    ASSERT_NE(line, nullptr);
    termios raw{};
    tcgetattr(observer, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0U);
    EXPECT_NE(raw.c_cflag & CLOCAL, 0U);
    EXPECT_EQ(::fcntl(handle, F_GETFL), flags_before) << "the host's descriptor keeps its flags";
    EXPECT_EQ(line->write_all(std::string_view("a\nb")), 0);
    EXPECT_EQ(read_available(pty.master()), "a\nb") << "raw: no CR added";
    EXPECT_EQ(line->close(), 0);
  }
  termios after{};
  tcgetattr(observer, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag & ~static_cast<tcflag_t>(HUPCL), before.c_cflag & ~HUPCL);
  EXPECT_FALSE(is_open(handle));
  ::close(observer);
}

// Every master has the device number of /dev/ptmx, and opening one again
// through /proc makes a new pseudo-terminal: only the terminal behind each
// tells them apart.
TEST(SameOpenFile, TellsTerminalsApartThatShareADeviceNumber) {
  Pty pty;
  Pty other;
  const int slave = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const int slave_again = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const std::string proc_path = "/proc/self/fd/" + std::to_string(pty.master());
  const int reopened_master = ::open(proc_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const int master_dup = ::fcntl(pty.master(), F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int null_again = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(reopened_master, 0);
  struct Case {
    const char* what;
    int a;
    int b;
    bool same;
  };
  const Case cases[] = {
      {"a slave opened twice", slave, slave_again, true},
      {"a master and its duplicate", pty.master(), master_dup, true},
      {"/dev/null opened twice", null, null_again, true},
      {"a master and the new one its /proc entry opens", pty.master(), reopened_master, false},
      {"two masters", pty.master(), other.master(), false},
      {"a master and its slave", pty.master(), slave, false},
      {"a slave and /dev/null", slave, null, false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_open_file(c.a, c.b), c.same) << c.what;
  for (const int fd : {slave, slave_again, reopened_master, master_dup, null, null_again})
    ::close(fd);
}

// A host may hand the door the master of a pseudo-terminal, its caller on
// the slave: the line is that very master, not a new one.
TEST(HandedDownLine, AMasterHandleIsUsedAsItIs) {
  Pty pty;
  const int caller = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const int handle = ::fcntl(pty.master(), F_DUPFD_CLOEXEC, 3);
  auto line = open_line({Kind::terminal, {}, handle});
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->is_device_of(pty.master()));
  EXPECT_EQ(line->write_all(std::string_view("a\nb")), 0);
  EXPECT_EQ(read_available(caller), "a\nb") << "the caller on the slave gets the bytes, raw";
  EXPECT_EQ(line->carrier(), 1);
  EXPECT_EQ(line->close(), 0);
  EXPECT_FALSE(is_open(handle));
  ::close(caller);
}

TEST(PipeLine, NothingIsEscapedAndAClosedReaderIsALostCarrier) {
  signal(SIGPIPE, SIG_IGN);  // as the door does: a broken pipe is an error, not a death
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto line = adopt_stream({UniqueFd(fds[1]), false, {}}, StreamKind::pipe, false, {});
  EXPECT_EQ(line->write_all(std::string_view("\xff\x1b[2J")), 0);
  EXPECT_EQ(read_available(fds[0]), "\xff\x1b[2J");
  EXPECT_EQ(line->carrier(), 1);
  ::close(fds[0]);
  EXPECT_EQ(line->carrier(), 0);
  EXPECT_EQ(line->write_all(std::string_view("x")), EPIPE);
}

// A line whose other end never reads: a big enough write fills it.
const std::string kFlood(1 << 20, 'x');

TEST(StalledLine, ALineThatTakesNothingForTheLimitHasLostItsCaller) {
  const LineOptions quick{300ms};
  {
    Pty pty;  // the master is never read
    auto line = open_line({Kind::device, pty.slave_path(), -1}, quick);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->write_all(kFlood), kLineStalled) << "a device of the door's own";
  }
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // A blocking descriptor the door may not make non-blocking: the
    // watchdog interrupts the write.
    auto line = adopt_stream({UniqueFd(fds[1]), false, {}}, StreamKind::pipe, false, quick);
    EXPECT_EQ(line->write_all(kFlood), kLineStalled) << "a blocking pipe";
    ::close(fds[0]);
  }
  {
    SocketPair pair;
    auto line = open_line({Kind::socket, {}, pair.door()}, quick);
    ASSERT_NE(line, nullptr);
    pair.fds[0] = -1;
    EXPECT_EQ(line->write_all(kFlood), kLineStalled) << "a socket";
  }
}

// Runs body in a forked child (whose signal mask and limits the test may
// spoil) and gives its exit code; -1 when it did not end within limit.
int exit_code_in_child(const std::function<int()>& body, std::chrono::seconds limit) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StalledLine, TheLimitHoldsWhateverSignalMaskAndLimitsTheHostGave) {
  // The blocking path: a full pipe whose descriptor the door may not make
  // non-blocking, so the write blocks before its first byte.
  struct Case {
    const char* what;
    bool block_every_signal;  // the host's mask, inherited
    bool no_queued_signals;   // RLIMIT_SIGPENDING 0: no timer can be made
  };
  const Case cases[] = {
      {"every signal blocked", true, false},
      {"no timer can be made", false, true},
      {"both", true, true},
  };
  for (const Case& c : cases) {
    const int code = exit_code_in_child(
        [&c] {
          if (c.block_every_signal) {
            sigset_t all;
            sigfillset(&all);
            ::sigprocmask(SIG_SETMASK, &all, nullptr);
          }
          if (c.no_queued_signals) {
            const rlimit none{0, 0};
            if (::setrlimit(RLIMIT_SIGPENDING, &none) != 0) return 3;
          }
          int fds[2];
          if (::pipe2(fds, O_NONBLOCK) != 0) return 3;
          while (::write(fds[1], kFlood.data(), kFlood.size()) > 0) {
          }
          ::fcntl(fds[1], F_SETFL, 0);
          auto line = adopt_stream({UniqueFd(fds[1]), false, {}}, StreamKind::pipe, false,
                                   LineOptions{300ms});
          return line->write_all(std::string_view("x")) == kLineStalled ? 0 : 1;
        },
        20s);
    EXPECT_EQ(code, 0) << c.what << ": 0 is a stalled line, -1 a write that never ended";
  }
}

// Sends SIGHUP to the calling thread after a moment, while it is blocked.
class HangUpSoon {
 public:
  HangUpSoon()
      : thread_([writer = pthread_self()] {
          std::this_thread::sleep_for(200ms);
          pthread_kill(writer, SIGHUP);
        }) {}
  ~HangUpSoon() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(StalledLine, ASighupEndsABlockedWrite) {
  {
    Pty pty;
    auto line = open_line({Kind::device, pty.slave_path(), -1});  // the full 60 s limit
    ASSERT_NE(line, nullptr);
    const HangUpSoon hang_up;
    EXPECT_EQ(line->write_all(kFlood), kCarrierLost) << "waiting for room";
    EXPECT_EQ(line->carrier(), 0);
  }
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Full already, so that the write blocks before its first byte (a
    // restarted call would block again).
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    while (::write(fds[1], kFlood.data(), kFlood.size()) > 0) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
    auto line = adopt_stream({UniqueFd(fds[1]), false, {}}, StreamKind::pipe, false, {});
    {
      const HangUpSoon hang_up;
      EXPECT_EQ(line->write_all(std::string_view("x")), kCarrierLost) << "blocked inside write(2)";
    }
    EXPECT_EQ(line->carrier(), 0);
    ::close(fds[0]);
  }
}

}  // namespace
}  // namespace vorlix::doorlink
