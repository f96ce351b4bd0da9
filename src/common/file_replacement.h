// Writing a file that people care about whole, never a part of it.
//
// The new text never goes into the file itself. It goes into a temporary
// file, every write checked, is made durable (fsync) and only then takes
// the file's place with rename(2), which the kernel does at once: at any
// moment (a full disk, a crash, a kill) the file holds either its old text
// or its new text, whole. Afterwards the folder is synced so that the
// rename itself survives a crash. On any failure the file is left exactly
// as it was and the temporary file is removed; the temporary file is
// listed for the signal handlers of common/temp_files.h too, so that a
// program that installs them loses it on SIGTERM, SIGINT, SIGHUP and
// SIGQUIT as well.
//
// The temporary file
// ------------------
//
// It lies:
//  - beside the file: a new, uniquely named ".NAME.XXXXXX" (created
//    exclusively, so nothing that is there already is touched);
//  - or at a path the caller gives: a regular file already there is removed
//    first (it is emptied, as it were) and the file is created anew,
//    exclusively, so a symbolic link or another kind of file at that path
//    is refused, and so is the file being replaced itself. When that path
//    lies on another file system (rename(2) answers EXDEV), the text is
//    copied into a second temporary file beside the file, which then takes
//    its place the same way.
//
// What the new file gets
// ----------------------
//
// When it replaces a file, that file's permission bits, and its owner and
// group as far as the process may set them (root may; others keep the group
// when they belong to it); until then the temporary file is readable by its
// owner alone. A file that did not exist gets 0666 less the umask (or what
// the folder's default ACL says), as any new file (a temporary file at a
// path the caller gives is made 0600 and keeps that unless commit() is told
// what file it replaces). What a replaced file does not keep: extra hard
// links (they go on naming the old text) and extended attributes.
//
// Symbolic links
// --------------
//
// A file reached through a symbolic link: the caller finds the file first
// (find_write_target()); the link stays, and the file it leads to is
// replaced. Links are followed only where the kernel itself would follow
// them for this process: a link that fs.protected_symlinks keeps this
// process from following (one that another user planted in a sticky
// world-writable folder such as /tmp) is refused, and so is a file that
// fs.protected_regular keeps it from opening to write
// (may_write_in_place()). Nothing is then written or created.
//
// Calling sequence
// ----------------
//
// Make a FileReplacement (error() tells whether its temporary file is
// there), write the whole text to fd(), then commit() or commit_new(); a
// replacement that is destroyed uncommitted removes its temporary file.
// write_whole_file() does all of it for bytes in memory.
#pragma once

#include <string>
#include <string_view>

#include "common/file_info.h"
#include "common/temp_files.h"
#include "common/unique_fd.h"

namespace vorlix {

// Where a write to a path goes.
struct WriteTarget {
  // A regular file: the path with the symbolic links of its last component
  // followed, where the new file is put; where nothing is yet, the place a
  // file would be created (a link to a missing file leads there); anything
  // else (a folder, a device, a FIFO): the path as given.
  std::string path;
  bool exists = false;  // something is there; info says what
  FileInfo info;
};

// 0 and where a write to path goes, or the errno of reaching it. The links
// are first followed by the kernel itself, through path (open(2) with
// O_PATH), so its rules for this process decide: EACCES for a link that
// fs.protected_symlinks keeps it from following, ELOOP for a chain of more
// than 40. Only then is the chain read link by link to find the file's own
// path, which must lead to the very file the kernel reached (EAGAIN when
// the links keep changing meanwhile).
int find_write_target(const char* path, WriteTarget& target);

// 0 when the kernel lets this process open the existing file at path for
// writing as any program that writes it in place would (O_WRONLY |
// O_CREAT, nothing truncated, never waiting), otherwise that open's errno:
// EACCES for a file without write permission, and for another user's file
// in a sticky folder that fs.protected_regular guards. The file is not
// changed. (Should the file vanish at that very moment, an empty one takes
// its place: the kernel's open creates it.)
int may_write_in_place(const char* path);

class FileReplacement {
 public:
  enum class Kind {
    kReplacing,  // the file is there: commit() gives the new one its mode
    kNew,        // no file yet: the new one gets 0666 less the umask
  };

  // Creates the temporary file for the file at target (a path that
  // find_write_target() gave):
  // beside it when temp_path is null, otherwise at temp_path (see above).
  FileReplacement(const std::string& target, Kind kind, const char* temp_path = nullptr);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes the temporary file unless it has taken the target's place.
  ~FileReplacement();

  // 0 when the temporary file is there to be written; otherwise the errno
  // of its creation (EEXIST also when temp_path names something that may
  // not be emptied, or the target itself).
  [[nodiscard]] int error() const { return error_; }
  // The temporary file, open for reading and writing.
  [[nodiscard]] os::Handle fd() const { return fd_.get(); }

  // Puts the temporary file in place of target. like: the file it replaces,
  // whose mode, owner and group the new file takes; null for a new file. The steps, each checked:
  // owner and mode, fsync, close, rename (across file systems through a copy beside target), then
  // the folder synced (unchecked: some file systems cannot). 0, or the errno of the step that
  // failed: target is then unchanged.
  int commit(const FileInfo* like);

  // For a file that must not exist yet (Kind::kNew): puts the temporary
  // file in place only when nothing is at target, atomically
  // (renameat2(RENAME_NOREPLACE), else link(2)). EEXIST when something is
  // there by now; 0 or another errno as commit().
  int commit_new();

 private:
  // Creates the temporary file at path (exclusively) and lists it for the
  // signal handlers of temp_files.h; false with errno set.
  bool create_listed(const char* path, unsigned mode);
  // The temporary path names nothing of this replacement any more.
  void gone_from_temporary_path();
  int make_durable(const FileInfo* like);
  // Renames the temporary file, made durable, over target, then syncs the
  // folder: 0, or rename's errno (EXDEV across file systems).
  int take_place();
  // The text copied into a second temporary file beside target, which then
  // takes its place.
  int copy_beside(const FileInfo* like);

  std::string target_;
  std::string path_;  // the temporary file; empty once it has taken target's place
  UniqueFd fd_;
  TempFileListing listing_;  // path_, for a signal that ends the program meanwhile
  int error_ = 0;
};

// Writes bytes as the whole file at path through a FileReplacement:
// symbolic links followed where the kernel follows them (the link stays),
// an existing file only where this process may write it in place
// (may_write_in_place()) and keeping its mode and owner, a new one getting
// 0666 less the umask, never a partial file. 0 when every byte is in
// place, otherwise the errno of the failure (EISDIR for a folder; anything
// else that is no regular file, EINVAL).
int write_whole_file(const char* path, std::string_view bytes);

}  // namespace vorlix
