// get_profile_string and profile_section_exists: a scan of profile_scan.h
// around one open file, read in pieces through a block of bounded size.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "profile/fd_io.h"
#include "profile/line_reader.h"
#include "profile/profile.h"
#include "profile/profile_scan.h"

namespace vorlix::profile {

namespace {

// The block a lookup reads through, on the stack: a configuration file of
// this size or less is looked up without any allocation (the door fetches
// two values a colour step). A larger file takes more reads of this size,
// and a line of any length is passed over without being held; only names
// and a value buffer too large for the block make the lookup take a block
// of their size (see lookup_capacity()).
constexpr std::size_t kLookupBlock = 16 * 1024;

// A file larger than the stack's block is read through a block of this
// size of its own: the scan over it runs at the speed of memchr, where the
// system call of each read is what a small block would pay for most. The
// memory in use stays bounded all the same.
constexpr std::size_t kLargeFileBlock = 128 * 1024;

// The block a lookup of a file of this size reads through, at least need
// bytes.
std::size_t block_for(std::uint64_t file_size, std::size_t need) {
  return file_size > kLookupBlock ? std::max(need, kLargeFileBlock) : need;
}

}  // namespace

LookupResult get_profile_string(const char* profile_path, const char* section, const char* key,
                                char* value, std::int16_t size) {
  if (profile_path == nullptr) return LookupResult::kCannotRead;
  if (section == nullptr || key == nullptr) return LookupResult::kNotFound;
  std::uint64_t file_size = 0;
  const UniqueFd fd = open_regular_for_reading(profile_path, &file_size);
  if (!fd) return LookupResult::kCannotRead;
  const std::size_t wanted = value != nullptr && size > 1 ? static_cast<std::size_t>(size) - 1 : 0;
  const ReadBlock<kLookupBlock> block(block_for(file_size, lookup_capacity(section, key, wanted)));
  // The hit's line number is not given out: the lines passed over are not
  // counted.
  LineReader reader(fd.get(), block.storage(), LongLines::kInPieces, LineNumbers::kUncounted);
  const std::optional<KeyHit> hit = find_key(reader, section, key);
  if (!hit) return reader.failed() ? LookupResult::kCannotRead : LookupResult::kNotFound;
  if (value != nullptr) fill_value_buffer(hit->value, value, size);
  return LookupResult::kFound;
}

SectionResult profile_section_exists(const char* profile_path, const char* section) {
  if (profile_path == nullptr) return SectionResult::kCannotRead;
  if (section == nullptr) return SectionResult::kAbsent;
  std::uint64_t file_size = 0;
  const UniqueFd fd = open_regular_for_reading(profile_path, &file_size);
  if (!fd) return SectionResult::kCannotRead;
  const ReadBlock<kLookupBlock> block(block_for(file_size, lookup_capacity(section, "", 0)));
  LineReader reader(fd.get(), block.storage(), LongLines::kInPieces, LineNumbers::kUncounted);
  if (find_section(reader, section)) return SectionResult::kPresent;
  return reader.failed() ? SectionResult::kCannotRead : SectionResult::kAbsent;
}

}  // namespace vorlix::profile
