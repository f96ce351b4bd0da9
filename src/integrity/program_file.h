// The program file as the image formats read it (elf_image.h, pe_image.h):
// its size and its bytes at an offset. The formats call nothing of the
// system; integrity.cpp hands them a file read through the shared seams,
// and the tests may hand them bytes in memory.
#pragma once

#include <cstdint>
#include <span>

namespace vorlix::integrity {

class ProgramFile {
 public:
  ProgramFile() = default;
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;
  virtual ~ProgramFile() = default;

  [[nodiscard]] virtual std::uint64_t size() const = 0;
  // Fills out with the bytes from offset on; false when they cannot be
  // read (the caller has checked that they lie inside the file).
  [[nodiscard]] virtual bool read_at(std::uint64_t offset, std::span<unsigned char> out) const = 0;
  // All size() bytes in memory, where the file is mapped; empty where it is
  // read through read_at alone.
  [[nodiscard]] virtual std::span<const unsigned char> mapped() const { return {}; }
};

}  // namespace vorlix::integrity
