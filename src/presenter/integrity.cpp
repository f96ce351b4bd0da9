#include "presenter/integrity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"

namespace vorlix::presenter {

namespace {

// Slicing-by-8 tables for the reflected polynomial 0xEDB88320: eight bytes
// per step, so checking a program of a few megabytes takes about a
// millisecond.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables make_tables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t s = 1; s < 8; ++s) {
    for (std::size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

constexpr CrcTables kTables = make_tables();

constexpr std::size_t kChunk = 64 * 1024;

bool read_fully(int fd, unsigned char* out, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t r = pread(fd, out, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    out += r;
    n -= static_cast<std::size_t>(r);
    at += r;
  }
  return true;
}

// The CRC of the first `length` bytes of fd.
bool crc_of_prefix(int fd, off_t length, std::uint32_t& crc) {
  std::array<unsigned char, kChunk> buf{};
  crc = 0;
  off_t at = 0;
  while (at < length) {
    const auto n = static_cast<std::size_t>(std::min<off_t>(length - at, kChunk));
    if (!read_fully(fd, buf.data(), n, at)) return false;
    crc = crc32(crc, std::span<const unsigned char>(buf.data(), n));
    at += static_cast<off_t>(n);
  }
  return true;
}

bool has_stamp(int fd, off_t size, std::uint32_t& stored) {
  if (size < static_cast<off_t>(kStampSize)) return false;
  std::array<unsigned char, kStampSize> trailer{};
  if (!read_fully(fd, trailer.data(), trailer.size(), size - static_cast<off_t>(kStampSize)))
    return false;
  if (std::memcmp(trailer.data() + 4, kStampMagic.data(), kStampMagic.size()) != 0) return false;
  stored = static_cast<std::uint32_t>(trailer[0]) | (static_cast<std::uint32_t>(trailer[1]) << 8) |
           (static_cast<std::uint32_t>(trailer[2]) << 16) |
           (static_cast<std::uint32_t>(trailer[3]) << 24);
  return true;
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, std::span<const unsigned char> bytes) {
  crc = ~crc;
  const unsigned char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= 8) {
    const std::uint32_t lo =
        crc ^ (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
          kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

Integrity check_program_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) return Integrity::unreadable;
  std::uint32_t stored = 0;
  if (!has_stamp(fd.get(), st.st_size, stored)) return Integrity::unstamped;
  std::uint32_t actual = 0;
  if (!crc_of_prefix(fd.get(), st.st_size - static_cast<off_t>(kStampSize), actual))
    return Integrity::unreadable;
  return actual == stored ? Integrity::intact : Integrity::altered;
}

bool stamp_program_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) return false;
  std::uint32_t stored = 0;
  off_t body = st.st_size;
  if (has_stamp(fd.get(), st.st_size, stored)) body -= static_cast<off_t>(kStampSize);
  std::uint32_t crc = 0;
  if (!crc_of_prefix(fd.get(), body, crc)) return false;
  std::array<unsigned char, kStampSize> trailer{
      static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
      static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)};
  std::memcpy(trailer.data() + 4, kStampMagic.data(), kStampMagic.size());
  for (std::size_t done = 0; done < trailer.size();) {
    const ssize_t w = pwrite(fd.get(), trailer.data() + done, trailer.size() - done,
                             body + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return fd.close() == 0;
}

}  // namespace vorlix::presenter
