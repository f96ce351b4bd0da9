// Writing a file whole, on Windows.
#include "common/file_replacement.h"

#include <cerrno>

namespace vorlix {

int find_write_target(const char* /*path*/, WriteTarget& /*target*/) {
  // Windows: the final path of the opened file (GetFinalPathNameByHandleW),
  // or where a new one would be created.
  return ENOSYS;
}

int may_write_in_place(const char* /*path*/) {
  // Windows: CreateFileW(GENERIC_WRITE, OPEN_ALWAYS), closed at once.
  return ENOSYS;
}

FileReplacement::FileReplacement(const std::string& target, Kind /*kind*/,
                                 const char* /*temp_path*/)
    : target_(target) {
  // Windows: the temporary file by CreateFileW(CREATE_NEW,
  // FILE_FLAG_WRITE_THROUGH) under a random name (BCryptGenRandom), listed
  // for the end handlers.
  error_ = ENOSYS;
}

FileReplacement::~FileReplacement() = default;

int FileReplacement::commit(const FileInfo* /*like*/) {
  // Windows: FlushFileBuffers, then ReplaceFileW over the target (its
  // attributes and ACL kept), else MoveFileExW(MOVEFILE_REPLACE_EXISTING |
  // MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED), retried briefly while
  // a reader holds the target.
  return ENOSYS;
}

int FileReplacement::commit_new() {
  // Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING
  // (ERROR_ALREADY_EXISTS is EEXIST).
  return ENOSYS;
}

int write_whole_file(const char* /*path*/, std::string_view /*bytes*/) {
  // Windows: a FileReplacement, as on POSIX.
  return ENOSYS;
}

}  // namespace vorlix
