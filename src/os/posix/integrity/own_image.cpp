// The program's own image on POSIX: its file, and the room its stamp has
// in it, an ELF note (integrity.h).
#include "integrity/integrity.h"

// The stamp note, in a section of its own. The section is allocated, so
// strip keeps it and the linker lists it under a PT_NOTE program header,
// where the check finds it; its description stays zero until vorlix-stamp
// fills it. It is linked into every program that asks for its own file
// (own_program_file, in this same object).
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

std::string own_program_file() {
  return "/proc/self/exe";
}

}  // namespace vorlix::integrity
