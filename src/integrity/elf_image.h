// The integrity stamp of an ELF program, as integrity.h describes it: the
// stamp note found through the program headers, and the CRC-32 of the
// loaded image. The ELF structures are written out here (the format's
// layout of the 32- and 64-bit headers), so that the code
// reads ELF programs on every system; nothing here calls the system (the
// file comes through program_file.h).
//
// Only an ELF program of this machine's class and byte order is read as
// one: the door checks its own file, and vorlix-stamp stamps the programs
// it was built beside.
#pragma once

#include <array>
#include <cstdint>

#include "integrity/integrity.h"
#include "integrity/program_file.h"

namespace vorlix::integrity {

// Where the stamp of an ELF program lies and the CRC-32 it must hold.
struct ElfStamp {
  std::uint64_t offset = 0;  // of the stamp's 12 bytes (the note's description)
  std::uint32_t crc = 0;     // of the image
};

// intact with the stamp found and the image's CRC computed; unstamped
// when the program has no stamp note; altered when the headers make no
// sense (a file cut short, not an ELF program of this machine); unreadable
// when a read fails.
Integrity locate_elf_stamp(const ProgramFile& file, ElfStamp& stamp);

// The whole check: the stamp's bytes against the image's CRC (a note whose
// bytes do not begin with the stamp's magic is unstamped, and its image is
// not read).
Integrity check_elf_program(const ProgramFile& file);

}  // namespace vorlix::integrity
