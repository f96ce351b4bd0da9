// The program file's own integrity stamp.
//
// The stamp
// ---------
//
// A program that links this check carries an ELF note, "Vorlix" of type
// kStampNoteType, in an allocated note section of its own; after linking, a
// build step (vorlix-stamp) writes the stamp into the note's 12 bytes of
// description: the eight bytes "VLXSTAMP", then the CRC-32 (IEEE 802.3,
// little-endian) of the program's loaded image.
//
// The image
// ---------
//
// The image is what the loader maps and runs, addressed through the program
// headers, so that the layout of the file around it may change:
//   1. the ELF header, its offset and section header fields (e_phoff,
//      e_shoff, e_shentsize, e_shnum, e_shstrndx) taken as zero;
//   2. every program header, in order, its p_offset taken as zero;
//   3. the file bytes of every PT_LOAD segment, in order, with the ELF
//      header, the program headers and the stamp's 12 bytes taken as zero
//      where a segment holds them.
// Nothing else counts: section headers, symbols, debug information, comment
// sections, bytes after the image. So strip(1) in any of its forms
// (--strip-debug, --strip-unneeded, the removal of .comment, an added
// .gnu_debuglink) keeps the stamp valid, while a changed byte of code or
// data, or of a header the loader reads, fails it. A copy keeps passing.
//
// PE programs
// -----------
//
// A PE program (a Windows .exe, first bytes "MZ") carries its stamp in a
// section of its own instead, over its image as pe_image.h tells it; the
// two functions below take either kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix::integrity {

inline constexpr std::string_view kStampNoteName = "Vorlix";  // with a NUL in the note
inline constexpr std::uint32_t kStampNoteType = 0x564C5831;   // "VLX1" read as a number
inline constexpr std::string_view kStampMagic = "VLXSTAMP";
inline constexpr std::size_t kStampSize = kStampMagic.size() + 4;

// unstamped: an ELF program without the note or with the note still empty;
// altered: a stamp that does not match, or headers that make no sense (a
// file cut short, not an ELF program of this machine); unreadable: the file
// cannot be opened or read.
enum class Integrity : std::uint8_t { intact, altered, unstamped, unreadable };

Integrity check_program_file(const std::string& path);

// The running program's own file, as the system names it (on POSIX
// /proc/self/exe, which is the file even when its name is gone).
std::string own_program_file();

// Writes the stamp into the note (or the PE stamp section), or renews it.
// False, with errno set, when the file cannot be read or written; errno
// ENOEXEC when it is neither an ELF program of this machine carrying the
// note nor a PE program carrying the section.
bool stamp_program_file(const std::string& path);

}  // namespace vorlix::integrity
