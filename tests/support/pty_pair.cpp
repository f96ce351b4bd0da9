/*
 * The constructor opens and unlocks a master and finds its slave's path; for held_raw it also
 * opens the slave and prepares both ends for a reader that must not block.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace vorlix::testing {

PtyPair::PtyPair(Slave slave) : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0)
    throw std::runtime_error("no pseudo-terminal");
  std::array<char, 64> name{};
  if (::ptsname_r(master_.get(), name.data(), name.size()) != 0)
    throw std::runtime_error("ptsname");
  slave_path_ = name.data();
  // A named pair keeps the system's default terminal modes and a blocking master, so read_some()
  // on it can wait.
  if (slave == Slave::named) return;
  slave_ = UniqueFd(::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_) throw std::runtime_error("cannot open " + slave_path_);
  termios raw{};
  // Raw mode turns off echo and newline translation, so the master receives the bytes just as the
  // program wrote them.
  if (::tcgetattr(slave_.get(), &raw) == 0) {
    ::cfmakeraw(&raw);
    (void)::tcsetattr(slave_.get(), TCSANOW, &raw);
  }
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  (void)::ioctl(master_.get(), TIOCSWINSZ, &size);
  const int flags = ::fcntl(master_.get(), F_GETFL);
  (void)::fcntl(master_.get(), F_SETFL, flags | O_NONBLOCK);
}

std::string PtyPair::read_some() const {
  std::array<char, 256> buf{};
  const ssize_t n = ::read(master_.get(), buf.data(), buf.size());
  // An error gives an empty string as well, so a caller cannot tell a hang-up from a quiet line.
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace vorlix::testing
