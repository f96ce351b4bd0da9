// The remote line's real device, on a pseudo-terminal pair: raw mode at the
// line's own speed, CLOCAL set and HUPCL cleared, settings back at the close,
// the carrier as the other side's hang-up, SIGHUP, and what is refused.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "doorlink/line_device.h"
#include "doorlink/port_names.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vorlix::doorlink {
namespace {

using Pty = testing::PtyPair;

// Terminal settings belong to the terminal and not to a descriptor, so a second, short-lived open
// of the same path shows what the device under test has set. O_NOCTTY keeps this open from giving
// the test process a controlling terminal.
termios settings_of(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  tcgetattr(fd, &t);
  ::close(fd);
  return t;
}

TEST(CharDevice, SetsTheLineRawAtItsOwnSpeedAndPutsItBackAtTheClose) {
  Pty pty;
  {
    // Gives the terminal a speed of its own and sets HUPCL first, so the checks below can tell a
    // kept speed from one the device chose, and a cleared flag from one that was never set. The
    // settings outlast this descriptor because the pair still holds the master.
    const int fd = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfsetospeed(&t, B2400);
    cfsetispeed(&t, B2400);
    t.c_cflag |= HUPCL;
    tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
  }
  auto device = open_line_device(pty.slave_path());
  ASSERT_NE(device, nullptr);
  const termios raw = settings_of(pty.slave_path());
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0U);
  EXPECT_EQ(raw.c_oflag & OPOST, 0U);
  EXPECT_NE(raw.c_cflag & CLOCAL, 0U);
  EXPECT_EQ(raw.c_cflag & HUPCL, 0U) << "closing must never hang up the caller";
  EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B2400));

  EXPECT_EQ(device->write_all(std::string_view("a\nb\r")), 0);
  EXPECT_EQ(device->drain(), 0);
  // With output processing left on, the line feed would normally arrive as "\r\n".
  EXPECT_EQ(pty.read_some(), "a\nb\r") << "bytes pass unchanged";

  EXPECT_EQ(device->close(), 0);
  const termios back = settings_of(pty.slave_path());
  EXPECT_NE(back.c_lflag & ICANON, 0U);
  EXPECT_NE(back.c_oflag & OPOST, 0U);
  // HUPCL is the one setting not put back: it was set before the open, and restoring it would let
  // the last close drop the line.
  EXPECT_EQ(back.c_cflag & HUPCL, 0U);
  EXPECT_EQ(cfgetospeed(&back), static_cast<speed_t>(B2400));
}

// Closing the master hangs up the slave, after which a write to it fails with EIO. That plain
// system error is what the caller of write_all() gets here, not kCarrierLost.
TEST(CharDevice, CarrierLastsUntilTheOtherSideHangsUp) {
  Pty pty;
  auto device = open_line_device(pty.slave_path());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->carrier(), 1);
  EXPECT_EQ(device->carrier(), 1) << "a test changes nothing";
  pty.close_master();
  EXPECT_EQ(device->carrier(), 0);
  EXPECT_EQ(device->write_all(std::string_view("x")), EIO);
}

TEST(CharDevice, SighupWhileOpenMeansTheCarrierIsLost) {
  Pty pty;
  {
    auto device = open_line_device(pty.slave_path());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->carrier(), 1);
    // raise() returns only after the signal has been handled, so the next check already sees it.
    // The master is still open, so the lost carrier can come only from the signal; without a
    // handler it would end the test process.
    raise(SIGHUP);
    EXPECT_EQ(device->carrier(), 0);
    EXPECT_EQ(device->write_all(std::string_view("late")), kCarrierLost) << "nothing more is sent";
  }
  // The first device is gone by now, and the same terminal opens again with its carrier, so the
  // loss must not outlive the line that saw it.
  auto again = open_line_device(pty.slave_path());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->carrier(), 1) << "a new line starts with its carrier";
}

// A session leader without a controlling terminal can gain one just by opening a terminal, so the
// child makes itself such a leader first. Its exit code tells the outcome: 0 when /dev/tty cannot
// be opened, 1 when the line became the controlling terminal, 2 when the line did not open.
TEST(CharDevice, NeverBecomesTheControllingTerminal) {
  Pty pty;
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // a session without a controlling terminal
    auto device = open_line_device(pty.slave_path());
    if (!device) _exit(2);
    const int tty = ::open("/dev/tty", O_RDWR);
    _exit(tty < 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// /dev/null is a character device but no terminal, so opening must not depend on reading terminal
// settings, and its carrier is always present.
TEST(CharDevice, TheNullDeviceTakesEverything) {
  auto device = open_line_device("/dev/null");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->write_all(std::string_view("anything")), 0);
  EXPECT_EQ(device->drain(), 0);
  EXPECT_EQ(device->carrier(), 1);
  EXPECT_EQ(device->close(), 0);
}

TEST(CharDevice, RefusesWhatIsNotACharacterDeviceAndLeavesItAlone) {
  testing::TempDir dir;
  const std::string file = dir.write("COM1", "precious\n");
  struct stat before {};
  stat(file.c_str(), &before);
  EXPECT_EQ(open_line_device(file), nullptr);
  EXPECT_EQ(testing::read_file(file), "precious\n");
  // No one reads this FIFO, so a blocking open for writing alone would hang here instead of being
  // refused.
  mkfifo(dir.file("fifo").c_str(), 0600);
  EXPECT_EQ(open_line_device(dir.file("fifo")), nullptr);
  EXPECT_EQ(open_line_device(dir.path().string()), nullptr);
  EXPECT_EQ(open_line_device(dir.file("missing")), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing"))) << "nothing is created";
}

// The device number is one less than the port number, so COM10 gives /dev/ttyS9, and a mapped path
// takes the place of that result. One trailing colon is accepted, but a second colon, a zero, a
// leading zero, a space or lower case gives no device.
TEST(PortNames, MapToDevices) {
  struct Case {
    const char* port;
    std::optional<std::string> mapped;
    std::optional<std::string> device;
  };
  const Case cases[] = {
      {"NUL", std::nullopt, "/dev/null"},         {"COM1", std::nullopt, "/dev/ttyS0"},
      {"COM4", std::nullopt, "/dev/ttyS3"},       {"COM10", std::nullopt, "/dev/ttyS9"},
      {"COM1", "/dev/ttyUSB0", "/dev/ttyUSB0"},   {"COM1:", std::nullopt, "/dev/ttyS0"},
      {"COM12:", "/dev/ttyUSB3", "/dev/ttyUSB3"}, {"COM1::", std::nullopt, std::nullopt},
      {"COM:", std::nullopt, std::nullopt},       {"COM", std::nullopt, std::nullopt},
      {"COM0", std::nullopt, std::nullopt},       {"COM01", std::nullopt, std::nullopt},
      {"COM1 ", std::nullopt, std::nullopt},      {"COMX", std::nullopt, std::nullopt},
      {"com1", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(port_device(c.port, c.mapped), c.device) << "port " << c.port;
}

}  // namespace
}  // namespace vorlix::doorlink
