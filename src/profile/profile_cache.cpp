#include "profile/profile_cache.h"

#include <algorithm>

#include "common/file_info.h"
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

timespec as_timespec(std::int64_t ns) {
  std::int64_t seconds = ns / kNanoseconds;
  std::int64_t rest = ns % kNanoseconds;
  if (rest < 0) {
    rest += kNanoseconds;
    --seconds;
  }
  return {static_cast<std::time_t>(seconds), static_cast<long>(rest)};
}

CachedProfile::Stamp stamp_of(const FileInfo& info) {
  return {info.id.volume, info.id.file, info.size, as_timespec(info.modified_ns),
          as_timespec(info.changed_ns)};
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
  std::int64_t grain = file_time_tick_ns();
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
  const std::size_t wanted = value != nullptr && size > 1 ? static_cast<std::size_t>(size) - 1 : 0;
  // Names or a value too long for the index's block are never its to
  // answer.
  if (lookup_capacity(section, key, wanted) <= kIndexBlock) {
    const State state = check();
    // As get_profile_string: the profile cannot be opened.
    if (state == State::gone) return LookupResult::kCannotRead;
    if (state == State::indexed) return index_->get_string(section, key, value, size);
  }
  return get_profile_string(path_.c_str(), section, key, value, size);
}

void CachedProfile::end_batches() const {
  if (!watch_.armed()) return;
  // A reading trusted for its watch alone (it may be racily clean) stays
  // trusted under the stat only while nothing happened to the file and the
  // reading stands clear of its last change by now.
  trusted_ =
      trusted_ && watch_.unchanged() && !racily_clean(stamp_, as_timespec(file_time_now_ns()));
  watch_.disarm();
  watching_ = false;
}

CachedProfile::State CachedProfile::check() const {
  if (batch_open_) {
    if (batch_checked_) return state_;
    batch_checked_ = true;
  }
  ++checks_;
  if (trusted_ && watch_.armed()) {
    if (watch_.unchanged()) return state_;
    trusted_ = false;  // something happened to the path: read afresh
    watching_ = true;  // and watched again from that reading on
  }
  FileInfo st;
  if (!file_info(path_.c_str(), st) || st.kind != FileKind::regular) {
    index_.reset();
    trusted_ = false;
    watch_.disarm();
    watching_ = false;
    return state_ = State::gone;
  }
  if (trusted_ && stamp_of(st) == stamp_) {
    // Lookups in batches come again and again (a colour step's): from the
    // first on, the file's events stand in for the stat. The watch is
    // armed only then, since giving it back to the kernel can take a few
    // milliseconds (a run with no steps would pay it at its end for
    // nothing). It is armed after the stat, so a second one makes sure
    // that nothing happened in between.
    if (!batch_open_ || watch_.armed() || !watch_.arm(path_)) return state_;
    watching_ = true;
    FileInfo again;
    if (file_info(path_.c_str(), again) && stamp_of(again) == stamp_) return state_;
    watch_.disarm();
    return read_afresh();
  }
  if (st.size > index_limit_) {
    index_.reset();
    trusted_ = false;
    watch_.disarm();
    return state_ = State::streamed;
  }
  return read_afresh();
}

CachedProfile::State CachedProfile::read_afresh() const {
  index_.reset();
  trusted_ = false;
  // A file watched before is watched again from before it is opened:
  // whatever happens to it after that is an event.
  const bool watched = watching_ && watch_.arm(path_);
  watching_ = watched;
  const timespec started = as_timespec(file_time_now_ns());
  const UniqueFd fd = open_regular_for_reading(path_.c_str());
  FileInfo before;
  if (!fd || !file_info(fd.get(), before) || before.size > index_limit_) {
    watch_.disarm();
    return state_ = State::streamed;  // get_profile_string says what it is
  }
  LineReader reader(fd.get(), kIndexBlock, LongLines::kInPieces);
  ++scans_;
  ProfileIndex index(reader, index_limit_ * kIndexBudgetFactor);
  FileInfo after;
  // A read error, or a file that grew too large for the index while it was
  // read, is looked up the way it always was.
  if (index.failed() || !file_info(fd.get(), after) || after.size > index_limit_) {
    watch_.disarm();
    return state_ = State::streamed;
  }
  stamp_ = stamp_of(after);
  // A file changed while it was read is read again at the next lookup.
  trusted_ = stamp_of(before) == stamp_ && (watched || !racily_clean(stamp_, started));
  // An index too large is a verdict on this state of the file: it stands,
  // like a reading, until the file changes.
  if (index.over_budget()) return state_ = State::streamed;
  index_.emplace(std::move(index));
  ++readings_;
  return state_ = State::indexed;
}

}  // namespace vorlix::profile
