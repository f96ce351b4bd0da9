// The program file's own integrity stamp.
//
// A build step appends a 12-byte trailer to the linked program: the CRC-32
// (IEEE 802.3, little-endian) of every byte before the trailer, then the
// eight bytes "VLXSTAMP". The loader ignores bytes after the ELF image, so
// the stamped file runs as before; a copy keeps passing, a changed byte
// fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorlix::presenter {

inline constexpr std::string_view kStampMagic = "VLXSTAMP";
inline constexpr std::size_t kStampSize = 4 + kStampMagic.size();

// Continues a CRC-32 over bytes (start with crc 0).
std::uint32_t crc32(std::uint32_t crc, std::span<const unsigned char> bytes);

enum class Integrity : std::uint8_t { intact, altered, unstamped, unreadable };

Integrity check_program_file(const std::string& path);

// Appends the stamp, or renews it when the file already has one. False
// (errno set) when the file cannot be read or written.
bool stamp_program_file(const std::string& path);

}  // namespace vorlix::presenter
