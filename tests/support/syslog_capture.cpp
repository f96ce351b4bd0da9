#include "support/syslog_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>

namespace vorlix::testing {

namespace {

// The devices a program may need beside the socket, and the folder of the
// pseudo-terminals (a telnet server makes one for its caller: through
// ptmx, a link to the master clone device of that folder, as the kernel
// finds the folder's pseudo-terminals from the clone device's own place).
constexpr const char* kDevices[] = {"null", "zero", "urandom", "tty"};
constexpr const char* kFolders[] = {"pts"};

// The address of the socket at path.
sockaddr_un address_of(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) throw std::runtime_error("syslog socket " + path);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

}  // namespace

SyslogCapture::SyslogCapture() : dev_(dir_.file("dev")) {
  std::filesystem::create_directory(dev_);
  for (const char* name : kDevices) write_file(dev_ + "/" + name, "");  // mount points
  for (const char* name : kFolders) std::filesystem::create_directory(dev_ + "/" + name);
  std::filesystem::create_symlink("pts/ptmx", dev_ + "/ptmx");
  const std::string path = dev_ + "/log";
  const sockaddr_un addr = address_of(path);
  socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) throw std::runtime_error("syslog socket");
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot bind " + path);
}

SyslogCapture::~SyslogCapture() {
  if (socket_ >= 0) ::close(socket_);
  for (const int fd : fillers_) ::close(fd);
}

void SyslogCapture::fill() {
  const std::string path = dev_ + "/log";
  const sockaddr_un addr = address_of(path);
  // A datagram counts against its sender's buffer until it is read, so one
  // sender runs out of room before the queue is full: new senders go on
  // until even the first datagram of a fresh one is refused.
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("cannot fill " + path);
    fillers_.push_back(fd);
    int sent = 0;
    while (::send(fd, "x", 1, 0) == 1) ++sent;
    if (errno != EAGAIN) throw std::runtime_error("cannot fill " + path);
    if (sent == 0) return;
  }
}

std::function<bool()> SyslogCapture::in_child() const {
  // Everything the child needs is made here, before the fork.
  auto sources = std::make_shared<std::vector<std::string>>();
  auto targets = std::make_shared<std::vector<std::string>>();
  for (const auto& names :
       {std::span<const char* const>(kDevices), std::span<const char* const>(kFolders)}) {
    for (const char* name : names) {
      sources->push_back(std::string("/dev/") + name);
      targets->push_back(dev_ + "/" + name);
    }
  }
  const std::string dev = dev_;
  return [sources, targets, dev] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    for (std::size_t i = 0; i < sources->size(); ++i) {
      if (::mount((*sources)[i].c_str(), (*targets)[i].c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    }
    return ::mount(dev.c_str(), "/dev", nullptr, MS_BIND | MS_REC, nullptr) == 0;
  };
}

void SyslogCapture::open_to_every_user() const {
  if (::chmod(dev_.c_str(), 0755) != 0 || ::chmod((dev_ + "/log").c_str(), 0666) != 0)
    throw std::runtime_error("cannot open the syslog socket to every user");
}

std::vector<std::string> SyslogCapture::wait_for_lines(std::size_t count,
                                                       std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Once enough are there, only what is already waiting is taken.
    const int wait = lines_.size() >= count ? 0 : static_cast<int>(std::max<long>(left.count(), 0));
    pollfd p{socket_, POLLIN, 0};
    if (::poll(&p, 1, wait) <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(socket_, buf, sizeof buf, 0);
    if (n < 0) break;
    lines_.emplace_back(buf, static_cast<std::size_t>(n));
  }
  return lines_;
}

std::vector<std::string> SyslogCapture::wait_for_lines_of(const std::string& ident,
                                                          std::size_t count,
                                                          std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> mine;
  for (;;) {
    mine.clear();
    for (const std::string& line : lines_) {
      const auto start = line.find(' ' + ident + '[');
      if (start != std::string::npos && start < line.find("]: ")) mine.push_back(line);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (mine.size() >= count || left.count() <= 0) return mine;
    (void)wait_for_lines(lines_.size() + 1, left);
  }
}

std::string SyslogCapture::message_of(const std::string& line) {
  const auto colon = line.find("]: ");
  return colon == std::string::npos ? line : line.substr(colon + 3);
}

}  // namespace vorlix::testing
