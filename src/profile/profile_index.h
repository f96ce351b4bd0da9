// One reading of a profile, indexed: for every section and key the value
// that find_key() gives (and so get_profile_string), and for every section
// the line of its first header, found in one scan of the text instead of a
// scan for each lookup.
//
// The scan
// --------
//
// The scan is find_key()'s, run once for all sections and keys: a line that
// begins with '[' ends a body and opens one when it is a header (a complete
// line, see profile_format.h); in a body every key line is noted, and of
// each section and key only the first, in the order of the text. So a
// lookup gives exactly find_key()'s answer: the first header of the section
// opens the first body searched, a body without the key is followed by the
// next body of the section (a repeat directly after the body included), and
// in a body the first key line wins.
//
// Readers in pieces
// -----------------
//
// From a reader in pieces a line is seen by its first capacity() bytes
// alone, as find_key() sees it: the index then answers as find_key() over
// that reader does, which is find_key()'s answer with whole lines for every
// lookup whose lookup_capacity(section, key, 0) is within the capacity;
// a value is kept as far as the reader held its line, with its whole
// length counted.
//
// Lookups
// -------
//
// Lookups allocate nothing: names are matched through a hash of their
// case-folded bytes in an open-addressing table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/line_reader.h"
#include "profile/profile_source.h"

namespace vorlix::profile {

class ProfileIndex final : public ProfileSource {
 public:
  struct Value {
    // All of it from whole lines; in pieces as far as the reader held the
    // line (at least its first capacity() - key.size() - 1 bytes).
    std::string_view text;
    std::size_t length = 0;  // of the whole value
    std::size_t line = 0;    // 1-based line of its key line
  };

  // An index of nothing: every lookup gives "not found".
  ProfileIndex() = default;
  // Scans the reader from its current line to the end of its text. An
  // index that would take more than budget bytes (its names, values and
  // tables) stops there, holding nothing: over_budget().
  explicit ProfileIndex(LineReader& reader,
                        std::size_t budget = std::numeric_limits<std::size_t>::max());
  // Indexes text in memory, read with whole lines.
  static ProfileIndex of_text(std::string_view text);

  ProfileIndex(ProfileIndex&&) noexcept = default;
  ProfileIndex& operator=(ProfileIndex&&) noexcept = default;
  ProfileIndex(const ProfileIndex&) = delete;
  ProfileIndex& operator=(const ProfileIndex&) = delete;
  ~ProfileIndex() override = default;

  // The value find_key() gives for key in section, or nothing. Its text is
  // valid while the index lives and is not moved.
  [[nodiscard]] std::optional<Value> find(std::string_view section, std::string_view key) const;
  // The line of the first header of section (find_section()), or nothing.
  [[nodiscard]] std::optional<std::size_t> first_header(std::string_view section) const;
  // A read error ended the scan: what stands after it is not in the index.
  [[nodiscard]] bool failed() const { return failed_; }
  // The index would have taken more than its budget, and holds nothing.
  [[nodiscard]] bool over_budget() const { return over_budget_; }

  // get_profile_string's answer from the index: 0 and the value in the
  // buffer as it fills it (fill_value_buffer); 2 when there is no such
  // key, or 1 when the scan ended in a read error before one was found;
  // 2 for a null section or key.
  LookupResult get_string(const char* section, const char* key, char* value,
                          std::int16_t size) const override;

 private:
  // 48 bytes: names_ is kept within 4 GiB, so that its offsets are 32-bit.
  struct Entry {
    std::uint64_t hash;
    std::uint32_t section_at;  // in names_
    std::uint32_t section_size;
    std::uint32_t key_at;      // the key, then the value's kept bytes
    std::uint32_t key_size;    // 0 for a header
    std::uint32_t value_size;  // kept
    bool header;               // a section's first header, not a key line
    std::size_t value_length;  // of the whole value
    std::size_t line;
  };

  // The entry with these names, or null.
  [[nodiscard]] const Entry* lookup(std::string_view section, std::string_view key,
                                    bool header) const;
  // Notes an entry; none of the same names may be there yet.
  void add(std::size_t section_at, std::size_t section_size, std::string_view key, bool header,
           std::string_view value, std::size_t line);
  void grow();
  [[nodiscard]] std::string_view name(std::size_t at, std::size_t size) const {
    return std::string_view(names_).substr(at, size);
  }

  std::string names_;           // every section name, key and value kept, one after another
  bool names_full_ = false;     // an entry would have taken names_ past 4 GiB
  std::vector<Entry> entries_;  // in the order of the text
  // Open addressing: entry index + 1, 0 for an empty slot; a power of two
  // in size, at most half full.
  std::vector<std::uint32_t> slots_;
  bool failed_ = false;
  bool over_budget_ = false;
};

}  // namespace vorlix::profile
