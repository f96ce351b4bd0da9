#include "integrity/elf_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "integrity/crc32.h"

namespace vorlix::integrity {

namespace {

// The ELF headers as the format defines them, for each class.
struct Elf32Header {
  unsigned char e_ident[16];
  std::uint16_t e_type;
  std::uint16_t e_machine;
  std::uint32_t e_version;
  std::uint32_t e_entry;
  std::uint32_t e_phoff;
  std::uint32_t e_shoff;
  std::uint32_t e_flags;
  std::uint16_t e_ehsize;
  std::uint16_t e_phentsize;
  std::uint16_t e_phnum;
  std::uint16_t e_shentsize;
  std::uint16_t e_shnum;
  std::uint16_t e_shstrndx;
};

struct Elf64Header {
  unsigned char e_ident[16];
  std::uint16_t e_type;
  std::uint16_t e_machine;
  std::uint32_t e_version;
  std::uint64_t e_entry;
  std::uint64_t e_phoff;
  std::uint64_t e_shoff;
  std::uint32_t e_flags;
  std::uint16_t e_ehsize;
  std::uint16_t e_phentsize;
  std::uint16_t e_phnum;
  std::uint16_t e_shentsize;
  std::uint16_t e_shnum;
  std::uint16_t e_shstrndx;
};

struct Elf32ProgramHeader {
  std::uint32_t p_type;
  std::uint32_t p_offset;
  std::uint32_t p_vaddr;
  std::uint32_t p_paddr;
  std::uint32_t p_filesz;
  std::uint32_t p_memsz;
  std::uint32_t p_flags;
  std::uint32_t p_align;
};

struct Elf64ProgramHeader {
  std::uint32_t p_type;
  std::uint32_t p_flags;
  std::uint64_t p_offset;
  std::uint64_t p_vaddr;
  std::uint64_t p_paddr;
  std::uint64_t p_filesz;
  std::uint64_t p_memsz;
  std::uint64_t p_align;
};

// A note's header: the same in both classes.
struct NoteHeader {
  std::uint32_t n_namesz;
  std::uint32_t n_descsz;
  std::uint32_t n_type;
};

// The sizes the format gives, so that the CRC over the headers'
// bytes is the one every build computes.
static_assert(sizeof(Elf32Header) == 52 && sizeof(Elf64Header) == 64);
static_assert(sizeof(Elf32ProgramHeader) == 32 && sizeof(Elf64ProgramHeader) == 56);
static_assert(sizeof(NoteHeader) == 12);

constexpr bool kWide = sizeof(void*) == 8;
using Ehdr = std::conditional_t<kWide, Elf64Header, Elf32Header>;
using Phdr = std::conditional_t<kWide, Elf64ProgramHeader, Elf32ProgramHeader>;
using Nhdr = NoteHeader;

constexpr std::array<unsigned char, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kClassAt = 4;  // EI_CLASS
constexpr std::size_t kDataAt = 5;   // EI_DATA
constexpr unsigned char kClass32 = 1;
constexpr unsigned char kClass64 = 2;
constexpr unsigned char kLittleEndian = 1;
constexpr unsigned char kBigEndian = 2;
constexpr std::uint32_t kLoadSegment = 1;  // PT_LOAD
constexpr std::uint32_t kNoteSegment = 4;  // PT_NOTE

constexpr unsigned char kNativeData =
    std::endian::native == std::endian::little ? kLittleEndian : kBigEndian;
constexpr unsigned char kNativeClass = kWide ? kClass64 : kClass32;

constexpr std::size_t kChunk = 64 * 1024;
// Far more program headers or note bytes than any program has: a header
// claiming more is damaged, and is not followed into a huge allocation.
constexpr std::size_t kMostSegments = 512;
constexpr std::size_t kMostNoteBytes = 64 * 1024;

template <typename T>
std::span<const unsigned char> bytes_of(const T& value) {
  return {reinterpret_cast<const unsigned char*>(&value), sizeof value};
}

template <typename T>
bool read_object(const ProgramFile& file, std::uint64_t at, T& value) {
  return file.read_at(at, {reinterpret_cast<unsigned char*>(&value), sizeof value});
}

// A file range [begin, end).
struct Range {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// The headers of a program file and where its stamp lies.
struct Image {
  Ehdr header{};
  std::vector<Phdr> segments;
  Range stamp;  // empty when the file has no stamp note
};

bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

bool native_elf(const Ehdr& h) {
  return std::memcmp(h.e_ident, kElfMagic.data(), kElfMagic.size()) == 0 &&
         h.e_ident[kClassAt] == kNativeClass && h.e_ident[kDataAt] == kNativeData &&
         h.e_ehsize >= sizeof(Ehdr) && h.e_phentsize == sizeof(Phdr) && h.e_phnum > 0 &&
         h.e_phnum <= kMostSegments;
}

// Looks through one PT_NOTE segment for the stamp note. Notes are padded to
// the segment's alignment (4, or 8 for 64-bit property notes).
void find_stamp_note(const ProgramFile& file, const Phdr& note_segment, Range& stamp) {
  if (note_segment.p_filesz > kMostNoteBytes) return;
  std::vector<unsigned char> bytes(note_segment.p_filesz);
  if (!file.read_at(note_segment.p_offset, bytes)) return;
  const std::size_t align = note_segment.p_align == 8 ? 8 : 4;
  const auto padded = [align](std::size_t n) { return (n + align - 1) / align * align; };
  std::size_t at = 0;
  while (bytes.size() - at >= sizeof(Nhdr)) {
    Nhdr n{};
    std::memcpy(&n, bytes.data() + at, sizeof n);
    const std::size_t name_at = at + sizeof n;
    if (n.n_namesz > bytes.size() - name_at) return;
    const std::size_t desc_at = name_at + padded(n.n_namesz);
    if (desc_at > bytes.size() || n.n_descsz > bytes.size() - desc_at) return;
    if (n.n_type == kStampNoteType && n.n_namesz == kStampNoteName.size() + 1 &&
        n.n_descsz == kStampSize &&
        std::memcmp(bytes.data() + name_at, kStampNoteName.data(), n.n_namesz) == 0) {
      stamp.begin = note_segment.p_offset + desc_at;
      stamp.end = stamp.begin + kStampSize;
      return;
    }
    at = desc_at + padded(n.n_descsz);
    if (at > bytes.size()) return;
  }
}

// Reads the headers; altered when they do not describe a program of this
// machine lying wholly inside the file.
Integrity read_image(const ProgramFile& file, Image& image) {
  const std::uint64_t size = file.size();
  Ehdr& h = image.header;
  if (size < sizeof h) return Integrity::altered;
  if (!read_object(file, 0, h)) return Integrity::unreadable;
  if (!native_elf(h)) return Integrity::altered;
  if (!inside(h.e_phoff, std::uint64_t{h.e_phnum} * sizeof(Phdr), size)) return Integrity::altered;
  image.segments.resize(h.e_phnum);
  if (!file.read_at(h.e_phoff, {reinterpret_cast<unsigned char*>(image.segments.data()),
                                image.segments.size() * sizeof(Phdr)}))
    return Integrity::unreadable;
  for (const Phdr& p : image.segments) {
    if ((p.p_type == kLoadSegment || p.p_type == kNoteSegment) &&
        !inside(p.p_offset, p.p_filesz, size))
      return Integrity::altered;
  }
  for (const Phdr& p : image.segments) {
    if (p.p_type == kNoteSegment && image.stamp.end == 0) find_stamp_note(file, p, image.stamp);
  }
  return Integrity::intact;
}

using Blanks = std::array<Range, 3>;  // the ELF header, the program headers, the stamp

// The CRC-32 of the file bytes [begin, end), held at `bytes` (the file's
// bytes from `at` on), those that lie in one of blanks taken as zero.
std::uint32_t crc_blanked(std::uint32_t crc, const unsigned char* bytes, std::uint64_t at,
                          std::uint64_t begin, std::uint64_t end, const Blanks& blanks) {
  static constexpr std::array<unsigned char, 1024> kZeros{};
  while (begin < end) {
    // The plain bytes up to the next blank range, or that range's bytes.
    std::uint64_t plain_end = end;
    std::uint64_t blank_end = begin;
    for (const Range& r : blanks) {
      if (r.end <= begin || r.begin >= plain_end) continue;
      if (r.begin <= begin) {
        blank_end = std::max(blank_end, std::min(r.end, end));
        plain_end = begin;
      } else {
        plain_end = r.begin;
      }
    }
    if (plain_end > begin) {
      crc = crc32(crc, {bytes + (begin - at), static_cast<std::size_t>(plain_end - begin)});
      begin = plain_end;
      continue;
    }
    for (std::uint64_t n = blank_end - begin; n > 0;) {
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, kZeros.size()));
      crc = crc32(crc, {kZeros.data(), step});
      n -= step;
    }
    begin = blank_end;
  }
  return crc;
}

// The CRC-32 of the loaded image, as integrity.h tells it: from the file's
// mapping where it has one, else read through a block.
bool image_crc(const ProgramFile& file, const Image& image, std::uint32_t& crc) {
  Ehdr h = image.header;
  h.e_phoff = 0;
  h.e_shoff = 0;
  h.e_shentsize = 0;
  h.e_shnum = 0;
  h.e_shstrndx = 0;
  crc = crc32(0, bytes_of(h));
  for (Phdr p : image.segments) {
    p.p_offset = 0;
    crc = crc32(crc, bytes_of(p));
  }
  const Blanks blanks = {
      Range{0, image.header.e_ehsize},
      Range{image.header.e_phoff, image.header.e_phoff + image.segments.size() * sizeof(Phdr)},
      image.stamp};
  if (const std::span<const unsigned char> map = file.mapped(); !map.empty()) {
    for (const Phdr& p : image.segments) {
      if (p.p_type == kLoadSegment)
        crc = crc_blanked(crc, map.data(), 0, p.p_offset, p.p_offset + p.p_filesz, blanks);
    }
    return true;
  }
  std::vector<unsigned char> buf(kChunk);
  for (const Phdr& p : image.segments) {
    if (p.p_type != kLoadSegment) continue;
    for (std::uint64_t at = p.p_offset, end = p.p_offset + p.p_filesz; at < end;) {
      const std::span chunk(buf.data(),
                            static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kChunk)));
      if (!file.read_at(at, chunk)) return false;
      crc = crc_blanked(crc, chunk.data(), at, at, at + chunk.size(), blanks);
      at += chunk.size();
    }
  }
  return true;
}

}  // namespace

Integrity locate_elf_stamp(const ProgramFile& file, ElfStamp& stamp) {
  Image image;
  if (const Integrity r = read_image(file, image); r != Integrity::intact) return r;
  if (image.stamp.end == 0) return Integrity::unstamped;
  stamp.offset = image.stamp.begin;
  return image_crc(file, image, stamp.crc) ? Integrity::intact : Integrity::unreadable;
}

Integrity check_elf_program(const ProgramFile& file) {
  Image image;
  if (const Integrity r = read_image(file, image); r != Integrity::intact) return r;
  if (image.stamp.end == 0) return Integrity::unstamped;
  std::array<unsigned char, kStampSize> stamp{};
  if (!file.read_at(image.stamp.begin, stamp)) return Integrity::unreadable;
  if (std::memcmp(stamp.data(), kStampMagic.data(), kStampMagic.size()) != 0)
    return Integrity::unstamped;
  const unsigned char* c = stamp.data() + kStampMagic.size();
  const std::uint32_t stored =
      static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
      (static_cast<std::uint32_t>(c[2]) << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
  std::uint32_t actual = 0;
  if (!image_crc(file, image, actual)) return Integrity::unreadable;
  return actual == stored ? Integrity::intact : Integrity::altered;
}

}  // namespace vorlix::integrity
