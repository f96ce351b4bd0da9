#include "integrity/pe_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "integrity/crc32.h"

namespace vorlix::integrity {

namespace {

// Field offsets of the PE format (all little-endian).
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kDosNewHeaderAt = 0x3C;  // e_lfanew
constexpr std::size_t kSignatureSize = 4;      // "PE\0\0"
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kNumberOfSectionsAt = 2;
constexpr std::size_t kTimeDateStampAt = 4;
constexpr std::size_t kPointerToSymbolTableAt = 8;
constexpr std::size_t kNumberOfSymbolsAt = 12;
constexpr std::size_t kSizeOfOptionalHeaderAt = 16;
constexpr std::size_t kCharacteristicsAt = 18;
// What strip adds to the file header's Characteristics.
constexpr std::uint16_t kStrippedFlags = 0x0004 | 0x0008 | 0x0200;

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kSizeOfImageAt = 56;
constexpr std::size_t kSizeOfHeadersAt = 60;
constexpr std::size_t kCheckSumAt = 64;
constexpr std::size_t kDirectoriesAtPe32 = 96;
constexpr std::size_t kDirectoriesAtPe32Plus = 112;
constexpr std::size_t kCertificateDirectory = 4;
constexpr std::size_t kDirectorySize = 8;

constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kVirtualSizeAt = 8;
constexpr std::size_t kSizeOfRawDataAt = 16;
constexpr std::size_t kPointerToRawDataAt = 20;
// The format's own limit; a header claiming more is damaged.
constexpr std::size_t kMostSections = 96;

constexpr std::size_t kChunk = 64 * 1024;

std::uint16_t le16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void put_le16(std::span<unsigned char> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void zero(std::span<unsigned char> b, std::size_t at, std::size_t n) {
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), n, 0);
}

bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

struct Section {
  std::array<unsigned char, kSectionHeaderSize> header{};
  std::uint64_t data_at = 0;
  std::uint64_t data_size = 0;  // the bytes the image holds

  [[nodiscard]] std::string_view name() const {
    const auto* p = reinterpret_cast<const char*>(header.data());
    return {p, strnlen(p, 8)};
  }
};

bool is_debug_information(const Section& s) {
  const std::string_view name = s.name();
  return name.starts_with('/') || name.starts_with(".debug") || name.starts_with(".stab");
}

// The headers as the image counts them, and the sections it covers.
struct Image {
  std::vector<unsigned char> headers;  // DOS header, signature, file and optional header
  std::vector<Section> sections;       // debug information left out
  std::uint64_t stamp_at = 0;          // 0: no stamp section
};

Integrity read_headers(const ProgramFile& file, Image& image) {
  const std::uint64_t size = file.size();
  std::array<unsigned char, kDosHeaderSize> dos{};
  if (size < dos.size()) return Integrity::altered;
  if (!file.read_at(0, dos)) return Integrity::unreadable;
  if (!is_pe_file(dos)) return Integrity::altered;
  const std::uint64_t pe_at = le32(dos, kDosNewHeaderAt);
  if (pe_at < dos.size() || !inside(pe_at, kSignatureSize + kFileHeaderSize, size))
    return Integrity::altered;
  std::array<unsigned char, kSignatureSize + kFileHeaderSize> pe{};
  if (!file.read_at(pe_at, pe)) return Integrity::unreadable;
  if (std::memcmp(pe.data(), "PE\0\0", kSignatureSize) != 0) return Integrity::altered;
  const std::span<unsigned char> file_header = std::span(pe).subspan(kSignatureSize);
  const std::size_t sections = le16(file_header, kNumberOfSectionsAt);
  const std::size_t optional_size = le16(file_header, kSizeOfOptionalHeaderAt);
  if (sections == 0 || sections > kMostSections || optional_size < kDirectoriesAtPe32)
    return Integrity::altered;
  const std::uint64_t optional_at = pe_at + pe.size();
  const std::uint64_t table_at = optional_at + optional_size;
  if (!inside(optional_at, optional_size + sections * kSectionHeaderSize, size))
    return Integrity::altered;

  image.headers.assign(dos.begin(), dos.end());
  image.headers.insert(image.headers.end(), pe.begin(), pe.end());
  image.headers.resize(image.headers.size() + optional_size);
  const std::span optional = std::span(image.headers).last(optional_size);
  if (!file.read_at(optional_at, optional)) return Integrity::unreadable;
  const std::uint16_t magic = le16(optional, 0);
  std::size_t directories_at = 0;
  if (magic == kMagicPe32)
    directories_at = kDirectoriesAtPe32;
  else if (magic == kMagicPe32Plus && optional_size >= kDirectoriesAtPe32Plus)
    directories_at = kDirectoriesAtPe32Plus;
  else
    return Integrity::altered;
  const std::uint32_t directories = le32(optional, directories_at - 4);  // NumberOfRvaAndSizes

  // The fields that strip, a signature or the file's layout change.
  const std::span counted_file_header =
      std::span(image.headers).subspan(kDosHeaderSize + kSignatureSize, kFileHeaderSize);
  zero(counted_file_header, kNumberOfSectionsAt, 2);
  zero(counted_file_header, kTimeDateStampAt, 4);
  zero(counted_file_header, kPointerToSymbolTableAt, 4);
  zero(counted_file_header, kNumberOfSymbolsAt, 4);
  put_le16(counted_file_header, kCharacteristicsAt,
           le16(counted_file_header, kCharacteristicsAt) & ~kStrippedFlags);
  zero(optional, kSizeOfImageAt, 4);
  zero(optional, kSizeOfHeadersAt, 4);
  zero(optional, kCheckSumAt, 4);
  const std::size_t certificate_at = directories_at + kCertificateDirectory * kDirectorySize;
  if (directories > kCertificateDirectory && certificate_at + kDirectorySize <= optional_size)
    zero(optional, certificate_at, kDirectorySize);

  std::vector<unsigned char> table(sections * kSectionHeaderSize);
  if (!file.read_at(table_at, table)) return Integrity::unreadable;
  for (std::size_t i = 0; i < sections; ++i) {
    Section s;
    std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(i * kSectionHeaderSize),
                kSectionHeaderSize, s.header.begin());
    if (is_debug_information(s)) continue;
    const std::uint32_t virtual_size = le32(s.header, kVirtualSizeAt);
    const std::uint32_t raw_size = le32(s.header, kSizeOfRawDataAt);
    s.data_at = le32(s.header, kPointerToRawDataAt);
    s.data_size = virtual_size == 0 ? raw_size : std::min(virtual_size, raw_size);
    if (s.data_size > 0 && !inside(s.data_at, s.data_size, size)) return Integrity::altered;
    zero(s.header, kPointerToRawDataAt, 4);
    if (s.name() == kPeStampSection && image.stamp_at == 0) {
      if (s.data_size < kStampSize) return Integrity::altered;
      image.stamp_at = s.data_at;
    }
    image.sections.push_back(s);
  }
  return Integrity::intact;
}

// The CRC-32 of the image, as pe_image.h tells it.
bool image_crc(const ProgramFile& file, const Image& image, std::uint32_t& crc) {
  crc = crc32(0, image.headers);
  for (const Section& s : image.sections) crc = crc32(crc, s.header);
  std::vector<unsigned char> buf(kChunk);
  for (const Section& s : image.sections) {
    for (std::uint64_t done = 0; done < s.data_size;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(s.data_size - done, kChunk));
      const std::span chunk(buf.data(), n);
      const std::uint64_t at = s.data_at + done;
      if (!file.read_at(at, chunk)) return false;
      // The stamp lies at the start of its section, within the first chunk.
      if (at == image.stamp_at) zero(chunk, 0, kStampSize);
      crc = crc32(crc, chunk);
      done += n;
    }
  }
  return true;
}

}  // namespace

bool is_pe_file(std::span<const unsigned char> first_bytes) {
  return first_bytes.size() >= 2 && first_bytes[0] == 'M' && first_bytes[1] == 'Z';
}

Integrity locate_pe_stamp(const ProgramFile& file, PeStamp& stamp) {
  Image image;
  if (const Integrity r = read_headers(file, image); r != Integrity::intact) return r;
  if (image.stamp_at == 0) return Integrity::unstamped;
  stamp.offset = image.stamp_at;
  return image_crc(file, image, stamp.crc) ? Integrity::intact : Integrity::unreadable;
}

Integrity check_pe_program(const ProgramFile& file) {
  PeStamp stamp;
  if (const Integrity r = locate_pe_stamp(file, stamp); r != Integrity::intact) return r;
  std::array<unsigned char, kStampSize> stored{};
  if (!file.read_at(stamp.offset, stored)) return Integrity::unreadable;
  if (std::memcmp(stored.data(), kStampMagic.data(), kStampMagic.size()) != 0)
    return Integrity::unstamped;
  return stored == stamp_bytes(stamp.crc) ? Integrity::intact : Integrity::altered;
}

std::array<unsigned char, kStampSize> stamp_bytes(std::uint32_t crc) {
  std::array<unsigned char, kStampSize> bytes{};
  std::memcpy(bytes.data(), kStampMagic.data(), kStampMagic.size());
  for (std::size_t i = 0; i < 4; ++i)
    bytes[kStampMagic.size() + i] = static_cast<unsigned char>(crc >> (8 * i));
  return bytes;
}

}  // namespace vorlix::integrity
