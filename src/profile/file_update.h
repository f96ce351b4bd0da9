// Rewriting a file that people care about without ever leaving it damaged.
//
// An update never writes into the file itself. It writes the complete new
// text into a temporary file, checks every write, makes it durable (fsync)
// and only then puts it in place of the file with rename(2), which the
// kernel does at once: at any moment (a full disk, a crash, a kill) the file
// holds either its old text or its new text, whole. Afterwards the
// directory is synced so that the rename itself survives a crash. On any
// failure the file is left exactly as it was and the temporary file is
// removed.
//
// The temporary file:
//  - at a path the caller gives: a regular file already there is removed
//    first (it is emptied, as it were) and the file is created anew,
//    exclusively, so a symbolic link or another kind of file at that path is
//    refused, and so is the file being updated itself;
//  - without one: a new, uniquely named file ".NAME.XXXXXX" beside the file.
// When the temporary file lies on another file system (rename(2) answers
// EXDEV), its text is copied into a second temporary file beside the file,
// which then takes the file's place the same way.
//
// What the replaced file keeps: its permission bits, and its owner and group
// as far as the process may set them (root may; others keep the group when
// they belong to it). What it does not keep: extra hard links (they go on
// naming the old text) and extended attributes.
//
// A file reached through a symbolic link: the link stays, and the file it
// leads to is updated (links are followed to the last one; a link to a
// missing file leads to where that file would be created).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "profile/line_reader.h"
#include "profile/profile_rewrite.h"
#include "profile/text_sink.h"

namespace vorlix::profile {

// The path that path leads to after following the symbolic links of its
// last component (at most 40 of them; a longer chain is given as it is, and
// opening it then fails with ELOOP).
std::string resolve_links(const char* path);

// True when bytes can stand in one line of a text: no line feed, carriage
// return or end-of-text byte (Ctrl-Z).
bool fits_in_line(std::string_view bytes);

enum class UpdateStatus {
  kDone,
  kCannotRead,   // the file cannot be opened for reading (or a read failed),
                 // or it is no regular file
  kCannotWrite,  // the temporary file cannot be created or written, the file
                 // cannot be opened for writing, or it cannot be replaced
};

// The result code of an update operation for a status: 0 done, 1 cannot
// read, and cannot_write (each operation has its own code for that).
constexpr std::uint8_t result_code(UpdateStatus status, std::uint8_t cannot_write) {
  switch (status) {
    case UpdateStatus::kDone:
      return 0;
    case UpdateStatus::kCannotRead:
      return 1;
    case UpdateStatus::kCannotWrite:
      break;
  }
  return cannot_write;
}

using Rewrite = std::function<RewriteStatus(LineReader& old_text, TextSink& out)>;

// Replaces the regular file at target (a path from resolve_links()) by the
// new text that rewrite makes from its old text, through a temporary file at
// temp_path (null: beside target), as described above. The steps, in order:
// the temporary file is created (kCannotWrite); target is opened for reading
// (kCannotRead, also for anything but a regular file); target must open for
// writing as well (kCannotWrite: a read-only file stays read-only, even in a
// writable directory; root may write it); the new text is written, synced
// and put in place (kCannotWrite; a read error of the old text gives
// kCannotRead).
UpdateStatus update_file(const std::string& target, const char* temp_path, const Rewrite& rewrite);

// Creates the file at path, which must not exist yet (O_CREAT | O_EXCL,
// mode 0666 less the umask), holding text, synced. False when it cannot be
// created or written; a file it created is then removed again.
bool create_file(const std::string& path, std::string_view text);

}  // namespace vorlix::profile
