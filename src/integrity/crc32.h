// CRC-32 (IEEE 802.3: the reflected polynomial 0xEDB88320, the state
// inverted before and after), as zip, PNG and Ethernet compute it. The
// program's stamp is this CRC of its loaded image, checked at every start.
//
// Where the processor multiplies without carries (PCLMULQDQ on x86-64), 64
// bytes are folded a step (128 with VPCLMULQDQ and AVX2); elsewhere a table
// of 16 x 256 entries takes 16 bytes a step. All give the same CRC for every
// input.
#pragma once

#include <cstdint>
#include <span>

namespace vorlix::integrity {

// The ways to the same CRC, fastest first: eight 128-bit lanes, two in each
// 256-bit register (VPCLMULQDQ with AVX2), four lanes (PCLMULQDQ), the
// tables.
enum class CrcMethod : std::uint8_t { wide_folding, folding, tables };

// Whether this processor (and system) can take method.
bool can_use(CrcMethod method);

// Continues a CRC-32 over bytes (start with crc 0), the fastest way there
// is here.
std::uint32_t crc32(std::uint32_t crc, std::span<const unsigned char> bytes);

// The same by method, where can_use says it may be taken, else by the
// tables (for the tests, which hold every way against the others).
std::uint32_t crc32_by(CrcMethod method, std::uint32_t crc, std::span<const unsigned char> bytes);

}  // namespace vorlix::integrity
