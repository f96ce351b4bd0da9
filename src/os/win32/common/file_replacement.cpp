// Writing a file whole, on Windows. The temporary file is made beside the
// file (CREATE_NEW, a random name), given the replaced file's attributes,
// flushed to the disk (FlushFileBuffers) and closed; a rename then puts it
// in the file's place at once: with POSIX semantics where the file system
// has them (NTFS on Windows 10 and later), which replaces a file that
// readers hold open (they share its deletion, as every open of the program
// does, and go on reading the old text, as on POSIX), otherwise by
// MoveFileExW (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). The
// latter is refused while any handle is open on the file: it is tried
// again for a bounded time, which a reader (who holds the file for the
// moment of a read) never outlasts, and so are the sharing errors of a
// program that holds the file without sharing its deletion. ReplaceFileW
// is not used: where it is not one rename (wine's removes the file, then
// renames), a reader or another update may find no file in between.
#include "common/file_replacement.h"

#include <windows.h>
// bcrypt.h needs the types that windows.h defines.
#include <bcrypt.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/open_file.h"
#include "common/path_names.h"
#include "common/system_io.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/signal_chain.h"
#include "os/win32/common/wide_text.h"

namespace vorlix {

namespace {

constexpr int kTemporaryNames = 100;  // tries at a unique name before giving up
constexpr std::size_t kCopyBlock = 64 * 1024;
// How long a replacement that another open of the file refuses is tried
// again, and the longest pause between two tries.
constexpr std::chrono::milliseconds kSharingRetry{2000};
constexpr std::chrono::milliseconds kLongestSharingPause{16};

// The class of SetFileInformationByHandle for a rename with flags (Windows
// 10 1607 and later), which the headers give only to builds for that
// version and later: its value, as the system numbers it.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Six letters or digits for a unique name, from the system's random
// generator (or, should it fail, from the clock and the process ID).
std::string random_suffix() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> bytes{};
  if (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    auto mix = static_cast<unsigned long long>(now.QuadPart) ^
               (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string suffix;
  for (const unsigned char b : bytes) suffix += kLetters[b % kLetters.size()];
  return suffix;
}

// The full path of path (the current folder and drive applied).
std::wstring full_path(const std::string& path) {
  const std::wstring wide = win32::widen_path(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return wide;
  full.resize(n);
  return full;
}

// The errors by which the system says that another open of the file keeps
// it from being replaced or removed just now: a sharing violation, access
// denied (an open handle, or one that does not share deletion), a lock, a
// replaced file that could not be moved away, and wine's "the directory
// name is invalid".
bool is_sharing_error(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         error == ERROR_DIRECTORY;
}

// Calls step until it succeeds or fails otherwise than by sharing, for at
// most kSharingRetry: 0, or the errno of the last failure.
template <typename Step>
int with_sharing_retry(Step step) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + kSharingRetry;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (step()) return 0;
    const DWORD error = GetLastError();
    if (!is_sharing_error(error) || Clock::now() >= deadline) return win32::errno_of(error);
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestSharingPause);
  }
}

bool is_reparse_point(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The path of the file an open handle is on, as the system names it
// ("C:\..."); empty when it cannot tell.
std::string final_path(HANDLE handle) {
  const DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= size) return {};
  path.resize(n);
  // "\\?\C:\..." is the drive's own path; "\\?\UNC\server\..." a share's.
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    path.replace(0, 8, L"\\\\");
  } else if (path.starts_with(L"\\\\?\\")) {
    path.erase(0, 4);
  }
  return win32::narrow(path);
}

// The rename of from over to with POSIX semantics: at once, whoever holds
// to open (sharing its deletion). Refused with ERROR_INVALID_PARAMETER (or
// ERROR_NOT_SUPPORTED) where the system or the file system does not have
// it.
bool posix_rename(const std::wstring& from, const std::wstring& to) {
  const HANDLE h = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::size_t name_bytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, to.data(), name_bytes);
  const BOOL renamed =
      SetFileInformationByHandle(h, kFileRenameInfoEx, rename, static_cast<DWORD>(buffer.size()));
  const DWORD error = GetLastError();
  (void)CloseHandle(h);
  SetLastError(error);
  return renamed != 0;
}

// from renamed over to: with POSIX semantics where there are any, else by
// MoveFileExW; GetLastError() tells why not.
bool rename_over(const std::wstring& from, const std::wstring& to) {
  if (posix_rename(from, to)) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION)
    return false;
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

int find_write_target(const char* path, WriteTarget& target) {
  target = {};
  target.path = path;
  // What is there, looked at first without an open (file_info): a device
  // is written into through its path or refused, never opened here.
  if (!file_info(path, target.info)) return errno == ENOENT ? 0 : errno;
  target.exists = true;
  if (target.info.kind != FileKind::regular) return 0;
  const std::wstring wide = win32::widen_path(path);
  const HANDLE reached = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (reached == INVALID_HANDLE_VALUE) return win32::errno_of(GetLastError());
  const UniqueFd held(win32::from_handle(reached));
  // A symbolic link stays: the file it leads to is replaced.
  if (is_reparse_point(wide)) {
    std::string file = final_path(reached);
    if (file.empty()) return EINVAL;
    target.path = std::move(file);
  }
  return 0;
}

int may_write_in_place(const char* path) {
  const HANDLE h = CreateFileW(win32::widen_path(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Gone meanwhile: a file made at the path is as writable as any.
    return error == ERROR_FILE_NOT_FOUND ? 0 : win32::errno_of(error);
  }
  (void)CloseHandle(h);
  return 0;
}

FileReplacement::FileReplacement(const std::string& target, Kind /*kind*/, const char* temp_path)
    : target_(target) {
  // A temporary file shares no writing and no deletion until it is closed
  // for its commit, so nothing else can change or take it meanwhile.
  if (temp_path == nullptr) {
    const std::string stem =
        std::string(folder_prefix(target)) + "." + std::string(base_name(target)) + ".";
    for (int n = 0; n < kTemporaryNames; ++n) {
      std::string candidate = stem + random_suffix();
      if (create_listed(candidate.c_str(), 0)) {
        path_ = std::move(candidate);
        return;
      }
      if (errno != EEXIST) break;
    }
    error_ = errno;
    return;
  }

  FileInfo target_info;
  const bool target_exists = file_info(target.c_str(), target_info);
  FileInfo there;
  if (file_info(temp_path, there, Links::keep)) {
    // Only an ordinary file may be emptied (removed and made anew), and
    // never the file being replaced: a link, a device or a folder is
    // refused.
    if (there.kind != FileKind::regular || (target_exists && same_file(there, target_info))) {
      error_ = EEXIST;
      return;
    }
    if (DeleteFileW(win32::widen_path(temp_path).c_str()) == 0) {
      error_ = win32::errno_of(GetLastError());
      return;
    }
  } else if (errno != ENOENT) {
    error_ = errno;
    return;
  }
  if (!create_listed(temp_path, 0)) {
    error_ = errno;
    return;
  }
  path_ = temp_path;
  FileInfo made;
  if (!file_info(fd_.get(), made)) {
    error_ = errno;
  } else if (file_info(target.c_str(), target_info) && same_file(made, target_info)) {
    error_ = EEXIST;
  }
}

FileReplacement::~FileReplacement() {
  const int saved = errno;
  fd_.reset();
  if (!path_.empty()) (void)DeleteFileW(win32::widen_path(path_).c_str());
  listing_.withdraw();
  errno = saved;
}

bool FileReplacement::create_listed(const char* path, unsigned /*mode*/) {
  // Listed once it is there, so that the end handlers never remove a file
  // of that name that someone else made; and made and listed with the
  // console events held, so that their cleanup never misses it.
  const signal_chain::SignalsHeld held;
  const HANDLE h =
      CreateFileW(win32::widen_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32::set_errno_from_last_error();
    return false;
  }
  fd_ = UniqueFd(win32::from_handle(h));
  (void)listing_.list(path);
  return true;
}

void FileReplacement::gone_from_temporary_path() {
  path_.clear();
  listing_.withdraw();
}

int FileReplacement::make_durable(const FileInfo* like) {
  if (error_ != 0) return error_;
  const HANDLE h = win32::as_handle(fd());
  // What a replaced file keeps where a program may set it: its hidden,
  // system, archive and not-indexed attributes (a read-only file is never
  // replaced: it may not be written in place).
  if (like != nullptr) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD replaced = GetFileAttributesW(win32::widen_path(target_).c_str());
    FILE_BASIC_INFO basic{};
    if (replaced != INVALID_FILE_ATTRIBUTES &&
        GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0) {
      basic.FileAttributes = (basic.FileAttributes & ~kKept) | (replaced & kKept);
      if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      (void)SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
  }
  if (FlushFileBuffers(h) == 0) return win32::errno_of(GetLastError());
  if (fd_.close() != 0) return errno;
  return 0;
}

int FileReplacement::commit(const FileInfo* like) {
  // A temporary file on another volume cannot take the target's place by
  // a rename: its text is copied beside the target first.
  FileInfo temporary;
  if (error_ == 0 && like != nullptr && file_info(fd(), temporary) &&
      temporary.id.volume != like->id.volume)
    return copy_beside(like);
  if (const int err = make_durable(like); err != 0) return err;
  const std::wstring from = full_path(path_);
  const std::wstring to = full_path(target_);
  const int err = with_sharing_retry([&] { return rename_over(from, to); });
  if (err == EXDEV) return copy_beside(like);
  if (err != 0) return err;
  gone_from_temporary_path();
  return 0;
}

int FileReplacement::copy_beside(const FileInfo* like) {
  FileReplacement beside(target_, like != nullptr ? Kind::kReplacing : Kind::kNew);
  if (beside.error() != 0) return beside.error();
  const UniqueFd in = open_existing(path_.c_str(), OpenFor::reading);
  if (!in) return errno;
  const auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
  for (;;) {
    const std::ptrdiff_t n = read_some(in.get(), {block.get(), kCopyBlock});
    if (n == 0) break;
    if (n < 0) return errno;
    if (!write_all(beside.fd(), std::string_view(block.get(), static_cast<std::size_t>(n))))
      return errno;
  }
  // Beside the target a rename stays on one volume.
  return beside.commit(like);
}

int FileReplacement::commit_new() {
  if (const int err = make_durable(nullptr); err != 0) return err;
  const std::wstring from = full_path(path_);
  const std::wstring to = full_path(target_);
  // Without MOVEFILE_REPLACE_EXISTING the move is refused where anything
  // is by now.
  const int err = with_sharing_retry(
      [&] { return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0; });
  if (err != 0) return err;
  gone_from_temporary_path();
  return 0;
}

}  // namespace vorlix
