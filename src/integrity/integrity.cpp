#include "integrity/integrity.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/unique_fd.h"
#include "integrity/crc32.h"
#include "integrity/pe_image.h"

// The stamp note, in a section of its own. The section is allocated, so
// strip keeps it and the linker lists it under a PT_NOTE program header,
// where the check finds it; its description stays zero until vorlix-stamp
// fills it.
asm(R"(
  .pushsection .note.vorlix.stamp, "a", %note
  .balign 4
  .long 7            /* name size: "Vorlix" and its NUL */
  .long 12           /* description size: "VLXSTAMP" and the CRC-32 */
  .long 0x564C5831   /* type: kStampNoteType */
  .asciz "Vorlix"
  .balign 4
  .zero 12
  .popsection
)");

namespace vorlix::integrity {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Far more program headers or note bytes than any program has: a header
// claiming more is damaged, and is not followed into a huge allocation.
constexpr std::size_t kMostSegments = 512;
constexpr std::size_t kMostNoteBytes = 64 * 1024;

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Nhdr = ElfW(Nhdr);

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kNativeData = ELFDATA2LSB;
#else
constexpr unsigned char kNativeData = ELFDATA2MSB;
#endif
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

bool read_fully(int fd, void* out, std::size_t n, off_t at) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ssize_t r = pread(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
    at += r;
  }
  return true;
}

template <typename T>
std::span<const unsigned char> bytes_of(const T& value) {
  return {reinterpret_cast<const unsigned char*>(&value), sizeof value};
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
  std::uint64_t file_size = 0;
};

bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

bool native_elf(const Ehdr& h) {
  return std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == kNativeClass &&
         h.e_ident[EI_DATA] == kNativeData && h.e_ehsize >= sizeof(Ehdr) &&
         h.e_phentsize == sizeof(Phdr) && h.e_phnum > 0 && h.e_phnum <= kMostSegments;
}

// Looks through one PT_NOTE segment for the stamp note. Notes are padded to
// the segment's alignment (4, or 8 for 64-bit property notes).
void find_stamp_note(int fd, const Phdr& note_segment, Range& stamp) {
  if (note_segment.p_filesz > kMostNoteBytes) return;
  std::vector<unsigned char> bytes(note_segment.p_filesz);
  if (!read_fully(fd, bytes.data(), bytes.size(), static_cast<off_t>(note_segment.p_offset)))
    return;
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
Integrity read_image(int fd, Image& image) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return Integrity::unreadable;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  image.file_size = size;
  Ehdr& h = image.header;
  if (size < sizeof h) return Integrity::altered;
  if (!read_fully(fd, &h, sizeof h, 0)) return Integrity::unreadable;
  if (!native_elf(h)) return Integrity::altered;
  if (!inside(h.e_phoff, std::uint64_t{h.e_phnum} * sizeof(Phdr), size)) return Integrity::altered;
  image.segments.resize(h.e_phnum);
  if (!read_fully(fd, image.segments.data(), image.segments.size() * sizeof(Phdr),
                  static_cast<off_t>(h.e_phoff)))
    return Integrity::unreadable;
  for (const Phdr& p : image.segments) {
    if ((p.p_type == PT_LOAD || p.p_type == PT_NOTE) && !inside(p.p_offset, p.p_filesz, size))
      return Integrity::altered;
  }
  for (const Phdr& p : image.segments) {
    if (p.p_type == PT_NOTE && image.stamp.end == 0) find_stamp_note(fd, p, image.stamp);
  }
  return Integrity::intact;
}

// The CRC-32 of the file bytes [begin, end) at `bytes` (the file's bytes
// from `at` on), the bytes that lie in one of blanks taken as zero.
using Blanks = std::array<Range, 3>;  // the ELF header, the program headers, the stamp

std::uint32_t crc_blanked(std::uint32_t crc, const unsigned char* bytes, std::uint64_t at,
                          std::uint64_t begin, std::uint64_t end, const Blanks& blanks) {
  static constexpr std::array<unsigned char, 1024> kZeros{};
  while (begin < end) {
    // The next blank range that reaches past begin, and where it starts.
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

// The file mapped for reading, unmapped with its object: the image is read
// where the page cache holds it, without a copy.
class FileMap {
 public:
  FileMap(int fd, std::uint64_t size) : size_(static_cast<std::size_t>(size)) {
    if (size_ == 0 || size_ != size) return;
    void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) bytes_ = static_cast<const unsigned char*>(p);
  }
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;
  ~FileMap() {
    if (bytes_ != nullptr) munmap(const_cast<unsigned char*>(bytes_), size_);
  }
  [[nodiscard]] const unsigned char* bytes() const { return bytes_; }

 private:
  const unsigned char* bytes_ = nullptr;
  std::size_t size_;
};

// The CRC-32 of the loaded image, as integrity.h tells it: read through a
// mapping of the file, or through a block where the file cannot be mapped.
bool image_crc(int fd, const Image& image, std::uint32_t& crc) {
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
  const FileMap map(fd, image.file_size);
  if (map.bytes() != nullptr) {
    for (const Phdr& p : image.segments) {
      if (p.p_type == PT_LOAD)
        crc = crc_blanked(crc, map.bytes(), 0, p.p_offset, p.p_offset + p.p_filesz, blanks);
    }
    return true;
  }
  std::vector<unsigned char> buf(kChunk);
  for (const Phdr& p : image.segments) {
    if (p.p_type != PT_LOAD) continue;
    for (std::uint64_t at = p.p_offset, end = p.p_offset + p.p_filesz; at < end;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kChunk));
      if (!read_fully(fd, buf.data(), n, static_cast<off_t>(at))) return false;
      crc = crc_blanked(crc, buf.data(), at, at, at + n, blanks);
      at += n;
    }
  }
  return true;
}

// A PE program (a Windows .exe) read through its descriptor, for the PE
// code of pe_image.h.
class PeFile final : public ProgramFile {
 public:
  explicit PeFile(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  [[nodiscard]] std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, std::span<unsigned char> out) const override {
    return read_fully(fd_, out.data(), out.size(), static_cast<off_t>(offset));
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// Whether the file begins as a PE program does, rather than as ELF.
bool pe_program(int fd) {
  std::array<unsigned char, 2> magic{};
  return read_fully(fd, magic.data(), magic.size(), 0) && is_pe_file(magic);
}

}  // namespace

Integrity check_program_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Integrity::unreadable;
  if (pe_program(fd.get())) return check_pe_program(PeFile(fd.get()));
  Image image;
  if (const Integrity r = read_image(fd.get(), image); r != Integrity::intact) return r;
  if (image.stamp.end == 0) return Integrity::unstamped;
  std::array<unsigned char, kStampSize> stamp{};
  if (!read_fully(fd.get(), stamp.data(), stamp.size(), static_cast<off_t>(image.stamp.begin)))
    return Integrity::unreadable;
  if (std::memcmp(stamp.data(), kStampMagic.data(), kStampMagic.size()) != 0)
    return Integrity::unstamped;
  const unsigned char* c = stamp.data() + kStampMagic.size();
  const std::uint32_t stored =
      static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
      (static_cast<std::uint32_t>(c[2]) << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
  std::uint32_t actual = 0;
  if (!image_crc(fd.get(), image, actual)) return Integrity::unreadable;
  return actual == stored ? Integrity::intact : Integrity::altered;
}

bool stamp_program_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) return false;
  std::uint64_t stamp_at = 0;
  std::uint32_t crc = 0;
  Integrity found = Integrity::intact;
  if (pe_program(fd.get())) {
    PeStamp pe;
    found = locate_pe_stamp(PeFile(fd.get()), pe);
    stamp_at = pe.offset;
    crc = pe.crc;
  } else {
    Image image;
    found = read_image(fd.get(), image);
    if (found == Integrity::intact && image.stamp.end == 0) found = Integrity::unstamped;
    if (found == Integrity::intact && !image_crc(fd.get(), image, crc)) return false;
    stamp_at = image.stamp.begin;
  }
  if (found == Integrity::unreadable) return false;
  if (found != Integrity::intact) {
    errno = ENOEXEC;
    return false;
  }
  const std::array<unsigned char, kStampSize> stamp = stamp_bytes(crc);
  const auto at = static_cast<off_t>(stamp_at);
  for (std::size_t done = 0; done < stamp.size();) {
    const ssize_t w =
        pwrite(fd.get(), stamp.data() + done, stamp.size() - done, at + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return fd.close() == 0;
}

}  // namespace vorlix::integrity
