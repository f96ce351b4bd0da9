/*
 * Finds where the art ends by working backwards from the end of the file: the record first, then
 * the comment block that its count byte places, then the bytes 26. A test that fails leaves the
 * end where the step before it put it.
 */
#include "sauce.h"

#include <algorithm>
#include <string_view>

namespace vorlix::ansi_tool {

namespace {

// The record's layout (offsets inside its 128 bytes).
constexpr std::size_t kRecordSize = 128;
constexpr std::string_view kRecordId = "SAUCE00";
constexpr std::size_t kDataType = 94;
constexpr std::size_t kFileType = 95;
constexpr std::size_t kTInfo1 = 96;  // 16-bit little-endian
constexpr std::size_t kComments = 104;
constexpr std::size_t kFlags = 105;

constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLine = 64;

constexpr std::uint8_t kCharacterData = 1;
constexpr std::uint8_t kLastTextFileType = 2;  // ASCII 0, ANSi 1, ANSiMation 2
constexpr std::uint8_t kIceFlag = 0x01;
constexpr std::uint8_t kEndOfFile = 26;
constexpr int kWidestBuffer = 255;

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

}  // namespace

Sauce read_sauce(std::span<const std::uint8_t> file) {
  Sauce sauce;
  sauce.art_size = file.size();
  if (file.size() < kRecordSize) return sauce;
  const std::size_t record_at = file.size() - kRecordSize;
  const auto record = file.subspan(record_at);
  if (!starts_with(record, kRecordId)) return sauce;

  sauce.present = true;
  std::size_t end = record_at;
  // A count of 2 gives 5 + 64 * 2 = 133 bytes; the largest count, 255, gives 16325, so the sum
  // cannot overflow.
  const std::size_t comment_size = kCommentId.size() + kCommentLine * record[kComments];
  // The size is compared before the subspan is taken: with a count too large for the file,
  // record_at - comment_size would wrap round.
  if (record[kComments] > 0 && comment_size <= record_at &&
      starts_with(file.subspan(record_at - comment_size), kCommentId))
    end = record_at - comment_size;
  while (end > 0 && file[end - 1] == kEndOfFile) --end;
  sauce.art_size = end;

  if (record[kDataType] == kCharacterData && record[kFileType] <= kLastTextFileType) {
    // The low byte comes first: 64 and 1 give 64 + 256 = 320, which is then cut to 255.
    const int width = record[kTInfo1] | (record[kTInfo1 + 1] << 8);
    if (width > 0) sauce.width = std::min(width, kWidestBuffer);
    sauce.ice = (record[kFlags] & kIceFlag) != 0;
  }
  return sauce;
}

}  // namespace vorlix::ansi_tool
