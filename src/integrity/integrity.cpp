// The stamp's check and its writing, for either image format: the file is
// read through the shared seams, and its format (PE when it begins "MZ",
// else ELF) reads it (elf_image.h, pe_image.h). The stamp's own room in
// the program is the system's (src/os/posix/integrity/own_image.cpp).
#include "integrity/integrity.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/file_info.h"
#include "common/open_file.h"
#include "common/system_io.h"
#include "common/unique_fd.h"
#include "integrity/elf_image.h"
#include "integrity/mapped_file.h"
#include "integrity/pe_image.h"
#include "integrity/program_file.h"

namespace vorlix::integrity {

namespace {

// A program file open for the formats to read (program_file.h); one open
// only for reading is mapped as well, so that its image is read in place.
class OpenProgramFile final : public ProgramFile {
 public:
  OpenProgramFile(const std::string& path, OpenFor how) : fd_(open_existing(path.c_str(), how)) {
    FileInfo info;
    opened_ = fd_ && file_info(fd_.get(), info);
    size_ = info.size;
    if (opened_ && how == OpenFor::reading) map_.emplace(fd_.get(), size_);
  }
  // False, with errno set, when the file cannot be opened or looked at.
  [[nodiscard]] bool opened() const { return opened_; }
  [[nodiscard]] os::Handle handle() const { return fd_.get(); }
  int close() { return fd_.close(); }

  [[nodiscard]] std::uint64_t size() const override { return size_; }
  [[nodiscard]] bool read_at(std::uint64_t offset, std::span<unsigned char> out) const override {
    // From the mapping where the bytes lie in it (a read past its end goes
    // to the file, which answers it as it answers any read).
    if (const std::span<const unsigned char> bytes = mapped();
        offset <= bytes.size() && out.size() <= bytes.size() - offset && !bytes.empty()) {
      std::memcpy(out.data(), bytes.data() + offset, out.size());
      return true;
    }
    return read_full_at(fd_.get(), out, offset);
  }
  [[nodiscard]] std::span<const unsigned char> mapped() const override {
    return map_ ? map_->bytes() : std::span<const unsigned char>();
  }

  // Whether the file begins as a PE program does, rather than as ELF.
  [[nodiscard]] bool is_pe() const {
    std::array<unsigned char, 2> magic{};
    return size_ >= magic.size() && read_at(0, magic) && is_pe_file(magic);
  }

 private:
  UniqueFd fd_;
  bool opened_ = false;
  std::uint64_t size_ = 0;
  std::optional<MappedFile> map_;  // unmapped before the file is closed
};

}  // namespace

Integrity check_program_file(const std::string& path) {
  const OpenProgramFile file(path, OpenFor::reading);
  if (!file.opened()) return Integrity::unreadable;
  return file.is_pe() ? check_pe_program(file) : check_elf_program(file);
}

bool stamp_program_file(const std::string& path) {
  OpenProgramFile file(path, OpenFor::reading_and_writing);
  if (!file.opened()) return false;
  std::uint64_t stamp_at = 0;
  std::uint32_t crc = 0;
  Integrity found = Integrity::intact;
  if (file.is_pe()) {
    PeStamp pe;
    found = locate_pe_stamp(file, pe);
    stamp_at = pe.offset;
    crc = pe.crc;
  } else {
    ElfStamp elf;
    found = locate_elf_stamp(file, elf);
    stamp_at = elf.offset;
    crc = elf.crc;
  }
  if (found == Integrity::unreadable) return false;
  if (found != Integrity::intact) {
    errno = ENOEXEC;
    return false;
  }
  if (!write_full_at(file.handle(), stamp_bytes(crc), stamp_at)) return false;
  return file.close() == 0;
}

}  // namespace vorlix::integrity
