// The door's report as one line of plain ASCII words for the system log.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "doorlink/remote_line.h"
#include "presenter/door.h"

namespace vorlix::presenter {

// The pieces one after the other.
std::string join(std::initializer_list<std::string_view> pieces);

// text with every byte that is no printable ASCII written as \xNN.
std::string printable(std::string_view text);

// A path as printable gives it, but for the system's folder separators,
// which read as written: a backslash is written as \x5c elsewhere, and a
// Windows path is made of them.
std::string printable_path(std::string_view path);

// "[NOTE; ]config PATH; line COM1 /dev/ttyS0; charset CP437": what every
// log line of the run carries after its ending.
std::string log_context(const RunReport& report);

// What the log adds to "carrier dropped" for a carrier lost in the middle
// of a write: "the line took nothing for 60 s" when the line stalled (the
// caller may still be there, behind a stalled host), "the caller was gone
// in the middle of a write" when the caller hung up; nothing when the
// carrier test found it.
std::string carrier_detail(const doorlink::RemoteLine& line);

// The whole line: "ENDING: DETAIL; exit N; config ...; line ...".
std::string log_text(const RunReport& report, int exit_code);

}  // namespace vorlix::presenter
