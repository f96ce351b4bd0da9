// The integrity stamp of a PE program (a Windows .exe or .dll), as the
// build's stamp tool writes it on Linux and the program checks it on
// Windows. The file is read through ProgramFile, so that each system reads
// it in its own way (program_file.h); nothing here calls the system.
//
// The stamp
// ---------
//
// A stamped program has a section of its own named ".vlxstmp" whose first
// 12 bytes are the stamp: zero after linking, then "VLXSTAMP" and the
// CRC-32 (IEEE 802.3, little-endian) of the program's image once stamped.
//
// The image
// ---------
//
// The image is what the Windows loader maps, the way strip(1) leaves it:
//   1. the DOS header (64 bytes);
//   2. the "PE\0\0" signature and the file header, with NumberOfSections,
//      TimeDateStamp (strip writes the time it ran), PointerToSymbolTable
//      and NumberOfSymbols taken as zero, and the Characteristics without
//      the flags strip sets (line numbers, local symbols and debug
//      information stripped);
//   3. the optional header, with CheckSum, SizeOfImage, SizeOfHeaders and
//      the certificate table's entry (a file range a signature adds) taken
//      as zero;
//   4. the header of every section that is not debug information, in
//      order, its PointerToRawData taken as zero;
//   5. the bytes of each of those sections (SizeOfRawData of them, no more
//      than its VirtualSize), with the stamp's 12 bytes taken as zero.
// Debug information is every section whose name is a reference into the
// symbol table's strings ("/4": names longer than eight characters, which
// is how .debug_info and the other DWARF sections are written) or begins
// with ".debug" or ".stab". Nothing else counts: the symbol table, the
// debug sections, the DOS stub, bytes between or after the sections, a
// signature. So strip (in its forms --strip-all, --strip-debug,
// --strip-unneeded), which drops the symbols and the debug sections and
// moves the rest to new file offsets, keeps the stamp valid, while a
// changed byte of code or data, or of a header the loader reads, fails it.
// A copy keeps passing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "integrity/integrity.h"
#include "integrity/program_file.h"

namespace vorlix::integrity {

inline constexpr std::string_view kPeStampSection = ".vlxstmp";

// Whether a file beginning with these bytes is to be read as a PE program
// (its first two bytes are "MZ").
bool is_pe_file(std::span<const unsigned char> first_bytes);

// Where the stamp of a PE program lies and the CRC-32 it must hold.
struct PeStamp {
  std::uint64_t offset = 0;  // of the stamp's 12 bytes in the file
  std::uint32_t crc = 0;     // of the image, as above
};

// intact with the stamp found and the image's CRC computed; unstamped
// when the program has no stamp section; altered when the headers make no
// sense (a file cut short, sections outside it, not a PE image);
// unreadable when a read fails.
Integrity locate_pe_stamp(const ProgramFile& file, PeStamp& stamp);

// The whole check: the stamp's bytes against the image's CRC.
Integrity check_pe_program(const ProgramFile& file);

// The 12 bytes of a stamp holding crc.
std::array<unsigned char, kStampSize> stamp_bytes(std::uint32_t crc);

}  // namespace vorlix::integrity
