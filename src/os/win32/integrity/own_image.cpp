// The running program's own file on Windows, and the stamp's place in its
// image: a section of its own, ".vlxstmp", whose 12 bytes vorlix-stamp
// fills after the link (pe_image.h). It is in this file, which every
// program that checks itself links, so that the section comes with it.
#include "integrity/integrity.h"
#include "os/win32/common/module_file.h"

namespace vorlix::integrity {

namespace {

__attribute__((section(".vlxstmp"), used)) const unsigned char kStampPlace[kStampSize] = {};

}  // namespace

std::string own_program_file() {
  return win32::own_module_file();
}

}  // namespace vorlix::integrity
