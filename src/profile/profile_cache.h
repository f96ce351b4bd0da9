// A profile that a program looks up again and again (the door's
// configuration: two fetches a colour step), read once for each change of
// the file instead of once for each lookup.
//
// When the file is read again
// ---------------------------
//
// Every lookup gives what get_profile_string would give at that moment,
// or, inside a Batch, at the moment of the batch's first lookup. The file
// is checked before a lookup (the batch's first): a stat(2) of the path
// compares the file's device, inode, size, modification time and change
// time (to the nanosecond) with those of the reading the index was built
// from. From the first batch on, where the kernel gives file events for the
// path (file_watch.h), one read of them says instead whether anything
// happened to it since the reading; once something has, the stat decides
// again. Anything else is read afresh: an edit
// in place, an edit whose modification time was put back (its change time
// moved), a replacement by rename (another inode). A path that names no
// regular file any more gives 1, as get_profile_string does.
//
// Racily clean readings
// ---------------------
//
// The file system's clock is coarse (a kernel tick, or whole seconds on
// some file systems): a file changed again within that grain of its reading
// may keep the same times and size. Without events, a reading taken that
// soon after the file's last change is therefore used for one lookup only,
// and the next lookup reads the file afresh, until a reading stands clear
// of the file's last change; git treats an index entry that is "racily
// clean" alike. Once watched, a file is read afresh with the watch armed
// before it is opened, so any change after the reading is an event and the
// reading is trusted at once.
//
// Memory
// ------
//
// Memory stays bounded: a file larger than the index limit (1 MiB unless
// told), or one whose index would take more than four times that (a file of
// very many short key lines), is not indexed but looked up by
// get_profile_string, streaming through a fixed block, as every lookup was
// before. That verdict is kept with the file's stamp like a reading: an
// index that came out too large is not built again before the file
// changes. A read error, or a file that grows past the limit while it is
// read, is left to get_profile_string as well.
//
// The library's own get_profile_string stays a one-call operation that
// caches nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "profile/file_watch.h"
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

  // The lookups made while a batch lives share one check of the file: its
  // first lookup checks (and reads afresh where the file changed), the
  // others are answered from what that found, with no system call. A batch
  // is one colour step: an edit made before the step begins is seen by all
  // of its lookups, one made during it by the next step. Batches do not
  // nest.
  class Batch {
   public:
    explicit Batch(const CachedProfile& profile) : profile_(profile) {
      profile_.batch_open_ = true;
      profile_.batch_checked_ = false;
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { profile_.batch_open_ = false; }

   private:
    const CachedProfile& profile_;
  };

  // get_profile_string(path(), section, key, value, size) as the file is
  // now.
  LookupResult get_string(const char* section, const char* key, char* value,
                          std::int16_t size) const override;

  // The batches are over for a while (a section's colour steps are done,
  // and its longer pause comes): the file's watch is taken off now. The
  // kernel frees a watch some milliseconds after it is taken off, and an
  // event queue closed with watches on it waits for that, which would hold
  // up the program's end; taken off before a pause, it costs nothing. The
  // next batch watches the file again. Lookups stay right all along.
  void end_batches() const;

  // How many times the file was read whole into an index (for tests and
  // benchmarks); scans() also counts the readings whose index came out
  // over its budget, and checks() every check of the file.
  [[nodiscard]] std::size_t readings() const { return readings_; }
  [[nodiscard]] std::size_t scans() const { return scans_; }
  [[nodiscard]] std::size_t checks() const { return checks_; }
  // Whether the file's events stand in for the stat of each check.
  [[nodiscard]] bool watched() const { return watch_.armed(); }

  // What identifies one state of the file.
  struct Stamp {
    std::uint64_t device = 0;  // FileId's volume
    std::uint64_t inode = 0;   // and file
    std::uint64_t size = 0;
    timespec modified{};
    timespec changed{};
    friend bool operator==(const Stamp& a, const Stamp& b);
  };

 private:
  // What the file's last check found: no regular file, a reading to
  // answer from (index_), or a file to look up by streaming it.
  enum class State : std::uint8_t { gone, indexed, streamed };

  // The state of the file now (or at the open batch's first check).
  State check() const;
  // Reads the file into a new index (indexed), or finds that it is to be
  // streamed: too large, a read error, or an index over its budget.
  State read_afresh() const;

  std::string path_;
  std::size_t index_limit_;
  // The last check's finding. With indexed the reading is index_; trusted_
  // when the finding may stand for as long as the stamp stays the same
  // (not racily clean), or the watch sees nothing happen.
  mutable State state_ = State::gone;
  mutable std::optional<ProfileIndex> index_;
  mutable Stamp stamp_{};
  mutable bool trusted_ = false;
  mutable FileWatch watch_;
  mutable bool watching_ = false;  // the file is watched once it is read again
  mutable bool batch_open_ = false;
  mutable bool batch_checked_ = false;
  mutable std::size_t readings_ = 0;
  mutable std::size_t scans_ = 0;
  mutable std::size_t checks_ = 0;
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
