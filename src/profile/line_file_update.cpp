// replace_file_line: rewrite_with_line() put in place of the file by
// update_file().
#include "profile/file_update.h"
#include "profile/line_file.h"
#include "profile/profile_rewrite.h"

namespace vorlix::profile {

LineReplaceResult replace_file_line(const char* path, std::uint8_t line_number, const char* text,
                                    const char* temp_path) {
  if (path == nullptr) return LineReplaceResult::kCannotRead;
  if (text == nullptr || !fits_in_line(text)) return LineReplaceResult::kCannotWrite;
  return result_of<LineReplaceResult>(
      update_file(path, temp_path, 0, [&](LineReader& old_text, TextSink& out) {
        return rewrite_with_line(old_text, out, line_number, text);
      }));
}

}  // namespace vorlix::profile
