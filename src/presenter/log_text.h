// The door's report as one line of plain ASCII words for the system log.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "presenter/door.h"

namespace vorlix::presenter {

// The pieces one after the other.
std::string join(std::initializer_list<std::string_view> pieces);

// text with every byte that is no printable ASCII written as \xNN.
std::string printable(std::string_view text);

// "[NOTE; ]config PATH; line COM1 /dev/ttyS0; charset CP437": what every
// log line of the run carries after its ending.
std::string log_context(const RunReport& report);

// The whole line: "ENDING: DETAIL; exit N; config ...; line ...".
std::string log_text(const RunReport& report, int exit_code);

}  // namespace vorlix::presenter
