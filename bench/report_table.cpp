#include "report_table.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace vorlix::bench {

namespace {

// Columns count characters, not bytes: "µ", "≤" and "×" are one each.
std::size_t width_of(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void cell(const std::string& s, std::size_t width) {
  std::fputs(s.c_str(), stdout);
  for (std::size_t n = width_of(s); n < width; ++n) std::fputc(' ', stdout);
}

}  // namespace

std::string format(const char* fmt, ...) {
  std::array<char, 512> buf{};
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf.data(), buf.size(), fmt, args);
  va_end(args);
  return buf.data();
}

void print_table(const std::vector<TableRow>& rows) {
  const std::array<std::string, 5> head = {"What", "Reference (same run)", "Vorlix", "Target",
                                           "Verdict"};
  auto verdict = [](const TableRow& r) -> std::string {
    if (!r.met) return "-";
    return *r.met ? "met" : "NOT MET";
  };
  std::array<std::size_t, 5> w{};
  for (std::size_t i = 0; i < head.size(); ++i) w[i] = width_of(head[i]);
  for (const TableRow& r : rows) {
    w[0] = std::max(w[0], width_of(r.what));
    w[1] = std::max(w[1], width_of(r.reference));
    w[2] = std::max(w[2], width_of(r.measured));
    w[3] = std::max(w[3], width_of(r.target));
    w[4] = std::max(w[4], width_of(verdict(r)));
  }
  auto line = [&] {
    for (std::size_t i = 0; i < w.size(); ++i) {
      std::fputs(i == 0 ? "+" : "", stdout);
      for (std::size_t n = 0; n < w[i] + 2; ++n) std::fputc('-', stdout);
      std::fputc('+', stdout);
    }
    std::fputc('\n', stdout);
  };
  auto row = [&](const std::array<std::string, 5>& c) {
    std::fputs("|", stdout);
    for (std::size_t i = 0; i < c.size(); ++i) {
      std::fputc(' ', stdout);
      cell(c[i], w[i]);
      std::fputs(" |", stdout);
    }
    std::fputc('\n', stdout);
  };
  line();
  row(head);
  line();
  for (const TableRow& r : rows) row({r.what, r.reference, r.measured, r.target, verdict(r)});
  line();
  for (const TableRow& r : rows) {
    if (!r.note.empty()) std::printf("* %s: %s\n", r.what.c_str(), r.note.c_str());
  }
  std::fflush(stdout);
}

}  // namespace vorlix::bench
