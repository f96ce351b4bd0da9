// The running program's own file on POSIX, and the stamp's place in its
// image: the stamp note, in a section of its own. It is in this file,
// which every program that checks itself links, so that the note comes
// with it. The section is allocated, so strip keeps it and the linker
// lists it under a PT_NOTE program header, where the check finds it; its
// description stays zero until vorlix-stamp fills it.
#include "integrity/integrity.h"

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
