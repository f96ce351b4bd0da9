// The file seams of the Windows side, driven by a table: one call a line
// on standard input, one answer a line on standard output, so that a Linux
// test runs a whole table in one wine process and compares the answers.
//
//   read PATH         open_regular_for_reading: "ok SIZE" or "errno NAME"
//   info PATH         file_info, links followed: "KIND SIZE"
//   linkinfo PATH     file_info, the last link kept
//   id PATH           "VOLUME:FILE" of file_info (to compare two paths)
//   list PATH         the folder's names, sorted, "." and ".." left out
//   same PATH PATH    same_open_file of the two opened: "same" or "other"
//   check VALUE       FILETOCHECK's walk: "found", "not found", "cut short"
//   anycase PATH      file_of_any_case
//   absolute PATH     is_absolute_path: "yes" or "no"
#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "common/directory.h"
#include "common/file_info.h"
#include "common/open_file.h"
#include "common/path_names.h"
#include "profile/fd_io.h"
#include "rules/file_check.h"
#include "rules/paths.h"

namespace {

using namespace vorlix;

std::string errno_name(int e) {
  switch (e) {
    case ENOENT:
      return "ENOENT";
    case EINVAL:
      return "EINVAL";
    case EACCES:
      return "EACCES";
    case ENOTDIR:
      return "ENOTDIR";
    case EISDIR:
      return "EISDIR";
    default:
      return std::to_string(e);
  }
}

const char* kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::regular:
      return "regular";
    case FileKind::folder:
      return "folder";
    case FileKind::character_device:
      return "device";
    case FileKind::fifo:
      return "fifo";
    case FileKind::socket:
      return "socket";
    case FileKind::link:
      return "link";
    case FileKind::other:
      break;
  }
  return "other";
}

std::string info_answer(const std::string& path, Links links) {
  FileInfo info;
  if (!file_info(path.c_str(), info, links)) return "errno " + errno_name(errno);
  return std::string(kind_name(info.kind)) + " " + std::to_string(info.size);
}

std::string answer(const std::string& call, const std::string& arg) {
  if (call == "read") {
    std::uint64_t size = 0;
    const UniqueFd fd = profile::open_regular_for_reading(arg.c_str(), &size);
    return fd ? "ok " + std::to_string(size) : "errno " + errno_name(errno);
  }
  if (call == "info") return info_answer(arg, Links::follow);
  if (call == "linkinfo") return info_answer(arg, Links::keep);
  if (call == "id") {
    FileInfo info;
    if (!file_info(arg.c_str(), info)) return "errno " + errno_name(errno);
    return std::to_string(info.id.volume) + ":" + std::to_string(info.id.file);
  }
  if (call == "list") {
    Directory dir(arg.c_str());
    if (!dir.is_open()) return "errno " + errno_name(errno);
    std::set<std::string> names;
    while (const char* name = dir.next())
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.insert(name);
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
  }
  if (call == "same") {
    const std::size_t space = arg.find(' ');
    const UniqueFd a = open_existing(arg.substr(0, space).c_str(), OpenFor::reading);
    const UniqueFd b = open_existing(arg.substr(space + 1).c_str(), OpenFor::reading);
    if (!a || !b) return "errno " + errno_name(errno);
    return same_open_file(a.get(), b.get()) ? "same" : "other";
  }
  if (call == "check") {
    switch (rules::check_file_to_check(arg.c_str())) {
      case rules::FileCheck::kFound:
        return "found";
      case rules::FileCheck::kNotFound:
        return "not found";
      case rules::FileCheck::kCutShort:
        return "cut short";
    }
  }
  if (call == "anycase") return rules::file_of_any_case(arg);
  if (call == "absolute") return is_absolute_path(arg) ? "yes" : "no";
  return "unknown call " + call;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    const std::string call = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    std::cout << answer(call, arg) << '\n' << std::flush;
  }
  return 0;
}
