#include "presenter/log_text.h"

#include <algorithm>

#include "common/hex_escape.h"
#include "system/native.h"

namespace vorlix::presenter {

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) out.append(piece);
  return out;
}

std::string printable(std::string_view text) {
  return hex_escaped(text);
}

std::string printable_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t backslash = std::min(path.find('\\', at), path.size());
    out += hex_escaped(path.substr(at, backslash - at));
    if (backslash == path.size()) break;
    if (os::kPathSeparators.find('\\') != std::string_view::npos)
      out += '\\';
    else
      out += hex_escaped(path.substr(backslash, 1));
    at = backslash + 1;
  }
  return out;
}

std::string log_context(const RunReport& report) {
  std::string text = printable(report.note);
  const auto add = [&text](std::string_view piece) {
    text.append(text.empty() ? "" : "; ").append(piece);
  };
  if (!report.config_path.empty()) add("config " + printable_path(report.config_path));
  if (!report.line.empty()) add("line " + report.line);
  if (!report.charset.empty()) add("charset " + report.charset);
  return text;
}

std::string carrier_detail(const doorlink::RemoteLine& line) {
  if (!line.lost()) return {};
  if (!line.stalled()) return "the caller was gone in the middle of a write";
  const auto limit = line.stall_limit();
  const bool seconds = limit.count() % 1000 == 0;
  return "the line took nothing for " +
         std::to_string(seconds ? limit.count() / 1000 : limit.count()) + (seconds ? " s" : " ms");
}

std::string log_text(const RunReport& report, int exit_code) {
  std::string text = report.ending.empty() ? std::string("ended") : report.ending;
  if (!report.detail.empty()) text += ": " + report.detail;
  text += "; exit " + std::to_string(exit_code);
  const std::string context = log_context(report);
  if (!context.empty()) text += "; " + context;
  return text;
}

}  // namespace vorlix::presenter
