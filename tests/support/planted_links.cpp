/*
 * Two fixtures for tests run as root: one turns on the kernel's link and file guards where they
 * are off and puts the old values back when it goes, the other builds a sticky folder with a
 * secret beside it. The guards report a missing privilege or setting through unavailable() instead
 * of throwing, so a test has to ask before it relies on them. The folder throws when a step of its
 * setup fails.
 */
#include "support/planted_links.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace vorlix::testing {

namespace {

constexpr const char* kSymlinksSetting = "/proc/sys/fs/protected_symlinks";
constexpr const char* kRegularSetting = "/proc/sys/fs/protected_regular";

// The kernel ends the value with a newline; it is cut off so that the constructor can compare the
// text with "0".
std::string setting(const char* path) {
  std::string value = read_file(path);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

bool set_setting(const char* path, const std::string& value) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  ::close(fd);
  return ok;
}

}  // namespace

KernelLinkGuards::KernelLinkGuards() {
  if (::geteuid() != 0) {
    unavailable_ = "needs root: the planted files must belong to another user";
    return;
  }
  lock_fd_ = ::open(kSymlinksSetting, O_RDONLY | O_CLOEXEC);
  if (lock_fd_ < 0 || ::access(kRegularSetting, R_OK) != 0) {
    unavailable_ = "no fs.protected_symlinks or fs.protected_regular in /proc/sys";
    return;
  }
  (void)::flock(lock_fd_, LOCK_EX);
  // Read only after the lock is asked for: otherwise a test could take another test's temporary 1
  // for the original value, and lose the guard once that test puts back 0.
  const std::string symlinks = setting(kSymlinksSetting);
  const std::string regular = setting(kRegularSetting);
  if (symlinks == "0") {
    if (!set_setting(kSymlinksSetting, "1")) {
      unavailable_ =
          "fs.protected_symlinks is 0 and cannot be turned on here "
          "(sysctl -w fs.protected_symlinks=1)";
      return;
    }
    // Noted only once the write has succeeded, so the destructor leaves an unchanged setting
    // alone. If the second guard then cannot be turned on, this one is still put back.
    symlinks_before_ = symlinks;
  }
  if (regular == "0") {
    if (!set_setting(kRegularSetting, "1")) {
      unavailable_ =
          "fs.protected_regular is 0 and cannot be turned on here "
          "(sysctl -w fs.protected_regular=1)";
      return;
    }
    regular_before_ = regular;
  }
}

KernelLinkGuards::~KernelLinkGuards() {
  if (!symlinks_before_.empty()) (void)set_setting(kSymlinksSetting, symlinks_before_);
  if (!regular_before_.empty()) (void)set_setting(kRegularSetting, regular_before_);
  // Closed last, so that the next holder of the lock reads the values already put back.
  if (lock_fd_ >= 0) ::close(lock_fd_);  // and the lock with it
}

// The umask can take bits from the mode given to mkdir, so a chmod afterwards sets 01777 exactly.
StickyFolder::StickyFolder() {
  sticky_ = dir_.file("sticky");
  secret_ = dir_.write("secret", "secret");
  // Everyone may reach the folder, as everyone reaches /tmp.
  if (::chmod(dir_.path().c_str(), 0755) != 0 || ::mkdir(sticky_.c_str(), 0700) != 0 ||
      ::chmod(sticky_.c_str(), 01777) != 0 || ::chmod(secret_.c_str(), 0600) != 0)
    throw std::runtime_error("cannot make the sticky folder");
}

std::string StickyFolder::file(std::string_view name) const {
  return sticky_ + "/" + std::string(name);
}

std::string StickyFolder::plant_link(std::string_view name, const std::string& target) const {
  const std::string link = own_link(name, target);
  // lchown changes the link itself; chown would follow it and give the target, perhaps the secret,
  // to nobody.
  if (::lchown(link.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown");
  return link;
}

std::string StickyFolder::plant_file(std::string_view name, std::string_view bytes) const {
  const std::string path = file(name);
  write_file(path, bytes);
  // The chmod gives the full 0666, whatever the umask took away when the file was made.
  if (::chown(path.c_str(), kNobody, kNobody) != 0 || ::chmod(path.c_str(), 0666) != 0)
    throw std::runtime_error("chown");
  return path;
}

std::string StickyFolder::own_link(std::string_view name, const std::string& target) const {
  const std::string link = file(name);
  std::filesystem::create_symlink(target, link);
  return link;
}

std::set<std::string> StickyFolder::names() const {
  return names_in(sticky_);
}

std::set<std::string> StickyFolder::names_beside_secret() const {
  return names_in(dir_.path());
}

}  // namespace vorlix::testing
