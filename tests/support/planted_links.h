// What another user can plant in a folder such as /tmp, and the kernel's
// guards against it.
//
// fs.protected_symlinks keeps a process from following a symbolic link in
// a sticky world-writable folder unless the link is its own or the
// folder's owner's; fs.protected_regular keeps it from opening with
// O_CREAT another user's file there. Both are global settings, so
// KernelLinkGuards turns them on only for its lifetime, and only where they
// are off and this process may change them (root of the machine); it holds
// a lock on the setting meanwhile, so that two tests that need them never
// put them back under each other's feet.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "support/process.h"  // kNobody
#include "support/temp_dir.h"

namespace vorlix::testing {

class KernelLinkGuards {
 public:
  KernelLinkGuards();
  KernelLinkGuards(const KernelLinkGuards&) = delete;
  KernelLinkGuards& operator=(const KernelLinkGuards&) = delete;
  ~KernelLinkGuards();

  // Empty when both guards are on; otherwise why they are not (for
  // GTEST_SKIP: a test of them cannot pass without them).
  [[nodiscard]] const std::string& unavailable() const { return unavailable_; }

 private:
  int lock_fd_ = -1;
  std::string symlinks_before_;  // what to put back; empty: left as found
  std::string regular_before_;
  std::string unavailable_;
};

// A sticky folder writable by everyone, root's (as /tmp is), of the test's
// own, with a root-owned secret beside it; `nobody` plants things in it.
class StickyFolder {
 public:
  StickyFolder();

  // The folder's entry name.
  [[nodiscard]] std::string file(std::string_view name) const;
  // A root-owned file outside the folder, mode 0600, holding its name, and
  // its folder (which holds the sticky one too).
  [[nodiscard]] const std::string& secret() const { return secret_; }
  [[nodiscard]] std::string secret_folder() const { return dir_.path().string(); }
  // A symbolic link at name leading to target, owned by nobody, as if
  // nobody had made it.
  std::string plant_link(std::string_view name, const std::string& target) const;
  // A file at name owned by nobody, writable by everyone.
  std::string plant_file(std::string_view name, std::string_view bytes) const;
  // A symbolic link of root's own (the follower's) at name.
  std::string own_link(std::string_view name, const std::string& target) const;
  // The names in the folder, and in the secret's folder.
  [[nodiscard]] std::set<std::string> names() const;
  [[nodiscard]] std::set<std::string> names_beside_secret() const;

 private:
  TempDir dir_;
  std::string sticky_;
  std::string secret_;
};

}  // namespace vorlix::testing
