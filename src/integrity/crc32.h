// CRC-32 (IEEE 802.3: the reflected polynomial 0xEDB88320, the state
// inverted before and after), as zip, PNG and Ethernet compute it. The
// program's stamp is this CRC of its loaded image, checked at every start.
//
// Where the processor multiplies without carries (PCLMULQDQ on x86-64), 64
// bytes are folded a step, at the speed of reading memory; elsewhere a
// table of 16 x 256 entries takes 16 bytes a step. Both give the same CRC
// for every input.
#pragma once

#include <cstdint>
#include <span>

namespace vorlix::integrity {

// Continues a CRC-32 over bytes (start with crc 0).
std::uint32_t crc32(std::uint32_t crc, std::span<const unsigned char> bytes);

// The same through the tables alone, whatever the processor offers (for the
// tests, which hold the two against each other).
std::uint32_t crc32_by_tables(std::uint32_t crc, std::span<const unsigned char> bytes);

}  // namespace vorlix::integrity
