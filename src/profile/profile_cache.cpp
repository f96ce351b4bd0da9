#include "profile/profile_cache.h"

#include <sys/stat.h>

#include <algorithm>

#include "profile/fd_io.h"
#include "profile/line_reader.h"
#include "profile/profile.h"
#include "profile/profile_scan.h"

namespace vorlix::profile {

namespace {

// The block the index is read through. Lines are seen by their first bytes
// (as get_profile_string's own reader sees them): 64 KiB holds a header of
// any name up to 64 KiB and a key line's key and the largest value a
// buffer can ask for (32,766 bytes: a size is 16-bit). A lookup that needs
// more (a name longer still) is left to get_profile_string.
constexpr std::size_t kIndexBlock = 64 * 1024;

constexpr long kNanoseconds = 1'000'000'000L;

CachedProfile::Stamp stamp_of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::int64_t to_ns(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * kNanoseconds + t.tv_nsec;
}

// The coarsest grain a file time of this file may have: the kernel takes
// file times from a clock that moves a tick at a time, and a file system
// may keep them coarser still. Its own grain is not told; it is at least
// the largest power of ten that divides the nanoseconds of both times (two
// seconds, as FAT keeps them, when both are whole seconds).
std::int64_t time_grain(const CachedProfile::Stamp& stamp) {
  timespec tick{};
  std::int64_t grain = clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0 ? to_ns(tick) : 0;
  std::int64_t unit = 1;
  while (unit < kNanoseconds && stamp.modified.tv_nsec % (unit * 10) == 0 &&
         stamp.changed.tv_nsec % (unit * 10) == 0)
    unit *= 10;
  grain += unit == kNanoseconds ? 2 * kNanoseconds : unit;
  return grain;
}

}  // namespace

bool racily_clean(const CachedProfile::Stamp& stamp, const timespec& read_at) {
  const std::int64_t last = std::max(to_ns(stamp.modified), to_ns(stamp.changed));
  return to_ns(read_at) < last + time_grain(stamp);
}

bool operator==(const CachedProfile::Stamp& a, const CachedProfile::Stamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

CachedProfile::CachedProfile(std::string path, std::size_t index_limit)
    : path_(std::move(path)), index_limit_(index_limit) {}

LookupResult CachedProfile::get_string(const char* section, const char* key, char* value,
                                       std::int16_t size) const {
  if (section == nullptr || key == nullptr) return LookupResult::kNotFound;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    index_.reset();
    return LookupResult::kCannotRead;  // as get_profile_string: the profile cannot be opened
  }
  const std::size_t wanted = value != nullptr && size > 1 ? static_cast<std::size_t>(size) - 1 : 0;
  if (lookup_capacity(section, key, wanted) <= kIndexBlock) {
    if (index_ && trusted_ && stamp_of(st) == stamp_)
      return index_->get_string(section, key, value, size);
    if (static_cast<std::size_t>(st.st_size) <= index_limit_ && read_afresh())
      return index_->get_string(section, key, value, size);
  }
  return get_profile_string(path_.c_str(), section, key, value, size);
}

bool CachedProfile::read_afresh() const {
  index_.reset();
  trusted_ = false;
  timespec started{};
  (void)clock_gettime(CLOCK_REALTIME, &started);
  const UniqueFd fd = open_regular_for_reading(path_.c_str());
  if (!fd) return false;
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0 || static_cast<std::size_t>(before.st_size) > index_limit_)
    return false;
  LineReader reader(fd.get(), kIndexBlock, LongLines::kInPieces);
  ProfileIndex index(reader, index_limit_ * kIndexBudgetFactor);
  struct stat after {};
  // A read error, or a file that grew too large for the index while it was
  // read, is looked up the way it always was.
  if (index.failed() || index.over_budget() || ::fstat(fd.get(), &after) != 0 ||
      static_cast<std::size_t>(after.st_size) > index_limit_)
    return false;
  index_.emplace(std::move(index));
  stamp_ = stamp_of(after);
  // A file changed while it was read is read again at the next lookup.
  trusted_ = stamp_of(before) == stamp_ && !racily_clean(stamp_, started);
  ++readings_;
  return true;
}

}  // namespace vorlix::profile
