#include "e2e/installed_door.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "base/cp437.h"

namespace vorlix::testing {

const std::string kEndBytes = "\x1b[0m\x1b[40m\x1b[0m  \x1b[D\x1b[2J";

std::string utf8(std::string_view cp437_bytes) {
  std::string out;
  for (const char c : cp437_bytes) out += base::cp437_glyph(static_cast<std::uint8_t>(c));
  return out;
}

std::string cp437_of(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool found = false;
    for (int b = 0; b < 256 && !found; ++b) {
      const auto g = base::cp437_glyph(static_cast<std::uint8_t>(b));
      if (b == 0) continue;  // a blank stands for byte 32 here
      if (text.substr(i, g.size()) == g) {
        out += static_cast<char>(b);
        i += g.size();
        found = true;
      }
    }
    if (!found) out += text[i++];  // line ends and other controls
  }
  return out;
}

InstalledDoor::InstalledDoor(const std::string& name, const std::string& program) : name_(name) {
  std::filesystem::copy_file(program.empty() ? program_path("vorlix") : program, path());
}

void InstalledDoor::write_config(const std::string& text) const {
  const auto dot = name_.rfind('.');
  const std::string config =
      (dot == std::string::npos || dot == 0 ? name_ : name_.substr(0, dot)) + ".CTL";
  dir_.write(config, text);
}

void InstalledDoor::write_door_file(const std::string& port, const std::string& graphics) const {
  dir_.write("DORINFO1.DEF", door_file(port, graphics));
}

std::string InstalledDoor::config(const std::string& main_lines, const std::string& com1,
                                  const std::string& rest) {
  std::string text = "[MAIN]\r\n" + main_lines;
  if (!com1.empty()) text += "[PORTS]\r\nCOM1=" + com1 + "\r\n";
  return text + rest;
}

ProcessOptions InstalledDoor::options(const std::vector<std::string>& args) const {
  ProcessOptions o;
  o.program = path();
  o.args = args;
  o.cwd = dir_.path().string();
  return o;
}

ProcessResult InstalledDoor::run(const std::vector<std::string>& args, int stdout_fd) const {
  auto o = options(args);
  o.stdout_fd = stdout_fd;
  return run_process(o);
}

termios settings_of(const std::string& tty) {
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  EXPECT_EQ(::tcgetattr(fd, &t), 0) << tty;
  ::close(fd);
  return t;
}

void expect_same_settings(const termios& before, const termios& after, const char* what) {
  EXPECT_EQ(after.c_iflag, before.c_iflag) << what;
  EXPECT_EQ(after.c_oflag, before.c_oflag) << what;
  EXPECT_EQ(after.c_lflag, before.c_lflag) << what;
  const auto hupcl = static_cast<tcflag_t>(HUPCL);
  EXPECT_EQ(after.c_cflag & ~hupcl, before.c_cflag & ~hupcl) << what;
  EXPECT_EQ(after.c_cflag & hupcl, 0U) << what;
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << what;
}

int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
  ::close(s);
  if (!bound) throw std::runtime_error("no free port");
  return ntohs(addr.sin_port);
}

bool wait_for_listener(int port, std::chrono::milliseconds limit) {
  // A listening socket's line: its own address and port, no far end, state
  // 0A (LISTEN).
  char loopback[32];
  char every[32];
  std::snprintf(loopback, sizeof loopback, "0100007F:%04X 00000000:0000 0A", port);
  std::snprintf(every, sizeof every, "00000000:%04X 00000000:0000 0A", port);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string table = read_file("/proc/net/tcp");
    if (table.find(loopback) != std::string::npos || table.find(every) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string step_bytes(const std::string& fg, const std::string& bg, int row, int col,
                       const std::string& text) {
  return fg + bg + "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H" + bg + text +
         "\x1b[30m  \x1b[D";
}

}  // namespace vorlix::testing
