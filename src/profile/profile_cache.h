// A profile that a program looks up again and again (the door's
// configuration: two fetches a colour step), read once for each change of
// the file instead of once for each lookup.
//
// Every lookup gives what get_profile_string would give at that moment:
// before each one, a stat(2) of the path compares the file's device, inode,
// size, modification time and change time (to the nanosecond) with those of
// the reading the index was built from. Anything else is read afresh: an
// edit in place, an edit whose modification time was put back (its change
// time moved), a replacement by rename (another inode). A path that names
// no regular file any more gives 1, as get_profile_string does.
//
// The file system's clock is coarse (a kernel tick, or whole seconds on
// some file systems): a file changed again within that grain of its reading
// may keep the same times and size. A reading taken that soon after the
// file's last change is therefore used for one lookup only, and the next
// lookup reads the file afresh, until a reading stands clear of the file's
// last change; git treats an index entry that is "racily clean" alike.
//
// Memory stays bounded: a file larger than the index limit (1 MiB unless
// told), or one whose index would take more than four times that (a file of
// very many short key lines), is not indexed but looked up by
// get_profile_string, streaming through a fixed block, as every lookup was
// before. A read error, or a file that grows past the limit while it is
// read, is left to get_profile_string as well.
//
// The library's own get_profile_string stays a one-call operation that
// caches nothing.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "profile/profile_index.h"
#include "profile/profile_source.h"

namespace vorlix::profile {

class CachedProfile final : public ProfileSource {
 public:
  static constexpr std::size_t kIndexLimit = 1024 * 1024;
  // What an index may take, against the limit of the file.
  static constexpr std::size_t kIndexBudgetFactor = 4;

  explicit CachedProfile(std::string path, std::size_t index_limit = kIndexLimit);
  CachedProfile(const CachedProfile&) = delete;
  CachedProfile& operator=(const CachedProfile&) = delete;
  ~CachedProfile() override = default;

  [[nodiscard]] const std::string& path() const { return path_; }

  // get_profile_string(path(), section, key, value, size) as the file is
  // now.
  LookupResult get_string(const char* section, const char* key, char* value,
                          std::int16_t size) const override;

  // How many times the file was read whole into an index (for tests and
  // benchmarks).
  [[nodiscard]] std::size_t readings() const { return readings_; }

  // What identifies one state of the file.
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    friend bool operator==(const Stamp& a, const Stamp& b);
  };

 private:
  // Reads the file into a new index; false when it is to be streamed (too
  // large, or a read error) or cannot be opened (errno set).
  bool read_afresh() const;

  std::string path_;
  std::size_t index_limit_;
  // The reading, when there is one; trusted_ when it may answer lookups
  // for as long as the stamp stays the same (not racily clean).
  mutable std::optional<ProfileIndex> index_;
  mutable Stamp stamp_{};
  mutable bool trusted_ = false;
  mutable std::size_t readings_ = 0;
};

// Whether a reading begun at read_at (CLOCK_REALTIME) of a file with this
// stamp may have missed a change that left the same stamp behind it: the
// reading began within the grain of the file's clock after its last change
// (or before it). The grain is the kernel's tick, plus the file system's
// own, which is not told: it is taken as the largest power of ten that
// divides the nanoseconds of both times, and as two seconds (FAT's) when
// both are whole seconds.
bool racily_clean(const CachedProfile::Stamp& stamp, const timespec& read_at);

}  // namespace vorlix::profile
