#include "profile/profile_index.h"

#include <limits>

#include "profile/profile_format.h"
#include "profile/profile_scan.h"

namespace vorlix::profile {

namespace {

// FNV-1a over the case-folded bytes, so that names that match (names_equal)
// hash alike.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

std::uint64_t fold_hash(std::string_view name, std::uint64_t h) {
  for (const char c : name) {
    h ^= static_cast<unsigned char>(ascii_lower(c));
    h *= kFnvPrime;
  }
  // The length ends the name, so that "ab" + "c" and "a" + "bc" differ.
  h ^= name.size();
  return h * kFnvPrime;
}

std::uint64_t entry_hash(std::string_view section, std::string_view key, bool header) {
  return fold_hash(key, fold_hash(section, header ? ~kFnvOffset : kFnvOffset));
}

constexpr std::size_t kFirstSlots = 64;

}  // namespace

ProfileIndex::ProfileIndex(LineReader& reader, std::size_t budget) {
  // find_key()'s scan, for every section at once (profile_scan.cpp).
  bool in_header_body = false;
  std::size_t section_at = 0;
  std::size_t section_size = 0;
  std::string_view line;
  const auto over_budget = [&] {
    if (!names_full_ &&
        names_.size() + entries_.size() * sizeof(Entry) + slots_.size() * sizeof(slots_[0]) <=
            budget)
      return false;
    *this = ProfileIndex();
    over_budget_ = true;
    return true;
  };
  for (;;) {
    if (over_budget()) return;
    // Outside a header's body only a line that begins with '[' can matter.
    if (!in_header_body && !reader.skip_to_line_starting_with('[')) break;
    if (!reader.next(line)) break;
    if (ends_body(line)) {
      // A line that is not complete is longer than any header a lookup can
      // match (see lookup_capacity()).
      in_header_body = reader.line_complete() && is_section_header(line);
      if (!in_header_body) continue;
      const std::string_view section = section_name(line);
      if (const Entry* first = lookup(section, {}, true)) {
        section_at = first->section_at;  // a repeat: its name is kept already
        section_size = first->section_size;
        continue;
      }
      section_at = names_.size();
      section_size = section.size();
      add(section_at, section_size, section, true, {}, reader.line_number());
      continue;
    }
    if (!in_header_body) continue;
    const std::optional<KeyLine> split = split_key_line(line);
    if (!split || lookup(name(section_at, section_size), split->key, false) != nullptr) continue;
    // The split is a view of the reader's, valid until its next call: the
    // value is kept first, then the rest of a long line is counted.
    add(section_at, section_size, split->key, false, split->value, reader.line_number());
    if (names_full_) continue;  // the index is given up at the top of the loop
    for (std::string_view piece; reader.next_piece(piece);)
      entries_.back().value_length += piece.size();
  }
  if (over_budget()) return;
  failed_ = reader.failed();
}

ProfileIndex ProfileIndex::of_text(std::string_view text) {
  LineReader reader(text);
  return ProfileIndex(reader);
}

void ProfileIndex::add(std::size_t section_at, std::size_t section_size, std::string_view key,
                       bool header, std::string_view value, std::size_t line) {
  // A header's own name is stored as its key would be, and is its section.
  if (names_.size() + key.size() + value.size() > std::numeric_limits<std::uint32_t>::max()) {
    names_full_ = true;
    return;
  }
  const std::string_view section = header ? key : name(section_at, section_size);
  const std::uint64_t hash = entry_hash(section, header ? std::string_view() : key, header);
  const auto key_at = static_cast<std::uint32_t>(names_.size());
  names_.append(key);
  names_.append(value);
  const Entry e{hash,
                static_cast<std::uint32_t>(section_at),
                static_cast<std::uint32_t>(section_size),
                key_at,
                header ? 0U : static_cast<std::uint32_t>(key.size()),
                static_cast<std::uint32_t>(value.size()),
                header,
                value.size(),
                line};
  if (2 * (entries_.size() + 1) > slots_.size()) grow();
  entries_.push_back(e);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = static_cast<std::uint32_t>(entries_.size());
}

void ProfileIndex::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? kFirstSlots : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    std::size_t i = entries_[n].hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<std::uint32_t>(n + 1);
  }
  slots_ = std::move(slots);
}

const ProfileIndex::Entry* ProfileIndex::lookup(std::string_view section, std::string_view key,
                                                bool header) const {
  if (slots_.empty()) return nullptr;
  const std::uint64_t hash = entry_hash(section, key, header);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const Entry& e = entries_[slots_[i] - 1];
    if (e.hash == hash && e.header == header &&
        names_equal(name(e.section_at, e.section_size), section) &&
        (header || names_equal(name(e.key_at, e.key_size), key)))
      return &e;
  }
  return nullptr;
}

std::optional<ProfileIndex::Value> ProfileIndex::find(std::string_view section,
                                                      std::string_view key) const {
  const Entry* e = lookup(section, key, false);
  if (e == nullptr) return std::nullopt;
  return Value{name(e->key_at + e->key_size, e->value_size), e->value_length, e->line};
}

std::optional<std::size_t> ProfileIndex::first_header(std::string_view section) const {
  const Entry* e = lookup(section, {}, true);
  if (e == nullptr) return std::nullopt;
  return e->line;
}

LookupResult ProfileIndex::get_string(const char* section, const char* key, char* value,
                                      std::int16_t size) const {
  if (section == nullptr || key == nullptr) return LookupResult::kNotFound;
  const std::optional<Value> hit = find(section, key);
  if (!hit) return failed_ ? LookupResult::kCannotRead : LookupResult::kNotFound;
  if (value != nullptr) fill_value_buffer(hit->text, value, size);
  return LookupResult::kFound;
}

}  // namespace vorlix::profile
