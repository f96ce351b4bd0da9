// vorlix_result_string: the results of every call in words, one row a call
// and result, as the header's results table gives them.
#include <string_view>

#include "vorlix/vorlix.h"

namespace {

struct Meaning {
  std::string_view call;
  unsigned result;
  const char* words;
};

constexpr const char* kCannotReadProfile = "the profile cannot be read";
constexpr const char* kCannotReadFile = "the file cannot be read";
constexpr const char* kSizeTooLarge = "the buffer size is above VORLIX_SIZE_MAX";
constexpr const char* kBadSize = "the width or height is not 1 to 255, or the cells do not fit";

constexpr Meaning kMeanings[] = {
    {"vorlix_get_profile_string", VORLIX_OK, "found"},
    {"vorlix_get_profile_string", VORLIX_CANNOT_READ, kCannotReadProfile},
    {"vorlix_get_profile_string", VORLIX_NOT_FOUND, "no such section, or no such key in it"},
    {"vorlix_get_profile_string", VORLIX_OUT_OF_RANGE, kSizeTooLarge},
    {"vorlix_profile_section_exists", VORLIX_SECTION_ABSENT, "no such section"},
    {"vorlix_profile_section_exists", VORLIX_SECTION_PRESENT, "the section is present"},
    {"vorlix_profile_section_exists", VORLIX_SECTION_UNREADABLE, kCannotReadProfile},
    {"vorlix_write_profile_string", VORLIX_OK, "written"},
    {"vorlix_write_profile_string", VORLIX_CANNOT_READ, kCannotReadProfile},
    {"vorlix_write_profile_string", VORLIX_CANNOT_WRITE, "the profile cannot be written"},
    {"vorlix_delete_profile_key", VORLIX_OK, "written"},
    {"vorlix_delete_profile_key", VORLIX_CANNOT_READ, kCannotReadProfile},
    {"vorlix_delete_profile_key", VORLIX_CANNOT_WRITE, "the profile cannot be written"},
    {"vorlix_read_file_line", VORLIX_OK, "read"},
    {"vorlix_read_file_line", VORLIX_CANNOT_READ, kCannotReadFile},
    {"vorlix_read_file_line", VORLIX_NO_SUCH_LINE, "the file ends before that line"},
    {"vorlix_read_file_line", VORLIX_OUT_OF_RANGE, kSizeTooLarge},
    {"vorlix_replace_file_line", VORLIX_OK, "written"},
    {"vorlix_replace_file_line", VORLIX_CANNOT_READ, kCannotReadFile},
    {"vorlix_replace_file_line", VORLIX_LINE_NOT_WRITTEN, "the file cannot be written"},
    {"vorlix_replace_file_line", VORLIX_OUT_OF_RANGE, "only lines 0 to 11 are replaced"},
    {"vorlix_render_ansi_to_buffer", VORLIX_ART_DONE, "done"},
    {"vorlix_render_ansi_to_buffer", VORLIX_ART_CANNOT_OPEN, "the file cannot be opened"},
    {"vorlix_render_ansi_to_buffer", VORLIX_ART_READ_ERROR, "a read error stopped the reading"},
    {"vorlix_render_ansi_to_buffer", VORLIX_ART_BAD_SIZE, kBadSize},
    {"vorlix_render_ansi_bytes", VORLIX_ART_DONE, "done"},
    {"vorlix_render_ansi_bytes", VORLIX_ART_CANNOT_OPEN, "no bytes where some are promised"},
    {"vorlix_render_ansi_bytes", VORLIX_ART_BAD_SIZE, kBadSize},
    {"vorlix_ansi_file_height", VORLIX_ART_DONE, "done"},
    {"vorlix_ansi_file_height", VORLIX_ART_CANNOT_OPEN, "the file cannot be opened"},
    {"vorlix_ansi_file_height", VORLIX_ART_READ_ERROR, "a read error stopped the reading"},
    {"vorlix_ansi_file_height", VORLIX_ART_BAD_SIZE, "the width is not 1 to 255, or no height"},
    {"vorlix_play_ansi_file", VORLIX_ART_DONE, "done"},
    {"vorlix_play_ansi_file", VORLIX_ART_CANNOT_OPEN, "the file cannot be opened"},
    {"vorlix_play_ansi_file", VORLIX_ART_READ_ERROR, "a read error stopped the reading"},
    {"vorlix_play_ansi_file", VORLIX_ART_BAD_TERMINAL, "the descriptor is not open for writing"},
};

// The calls that give no result numbers.
constexpr std::string_view kOtherCalls[] = {"vorlix_version", "vorlix_result_string"};

}  // namespace

extern "C" const char* vorlix_result_string(const char* call, unsigned result) {
  if (call == nullptr) return "unknown call";
  const std::string_view name(call);
  bool known = false;
  for (const Meaning& m : kMeanings) {
    if (m.call != name) continue;
    if (m.result == result) return m.words;
    known = true;
  }
  for (const std::string_view other : kOtherCalls) known = known || other == name;
  return known ? "unknown result" : "unknown call";
}
