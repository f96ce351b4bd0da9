// The C interface against the library's own functions: every C call of
// <vorlix/vorlix.h>, made through the shared library, on the same files as
// the C++ call it stands for, must give the same result and leave the same
// bytes in the caller's buffer and in the file; and the values that only
// the C types admit (sizes above 32767, sides above 255, lines the library
// does not replace) are refused by name, nothing read or written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ansi/cell_renderer.h"
#include "profile/line_file.h"
#include "profile/profile.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "vorlix/vorlix.h"

namespace {

using namespace std::string_literals;
using vorlix::profile::code_of;
using vorlix::testing::read_file;
using vorlix::testing::TempDir;

constexpr char kUntouched = '\xAA';
constexpr std::size_t kGuard = 8;  // bytes after the buffer, which no call may touch

// A buffer of size bytes (plus the guard), every byte kUntouched to start.
std::vector<char> fresh_buffer(std::size_t size) {
  return std::vector<char>(size + kGuard, kUntouched);
}

// A profile with what the lookups must get right: a repeated section, names
// in other cases, CR LF line ends, blanks kept, a long value, a key without
// a value, remarks, and a Ctrl-Z before a last section.
const std::string kDoorProfile =
    "remark before any section\r\n"
    "[MAIN]\r\n"
    "STRINGANZ=5\r\n"
    " SPACED = value with blanks \r\n"
    "EMPTY=\r\n"
    "LONG=" +
    std::string(300, 'x') +
    "\r\n"
    "\r\n"
    "[Strings]\n"
    "text=first\n"
    "[main]\n"
    "LATER=from the repeat\n"
    "STRINGANZ=repeat loses\n"
    "\x1a[AFTER]\nKEY=never\n";

// The files a case names: the profile, or something that is none.
enum class Target { kProfile, kMissing, kDirectory, kNullPath };

std::string path_of(const TempDir& dir, Target target) {
  switch (target) {
    case Target::kProfile:
      return dir.file("door.ctl");
    case Target::kMissing:
      return dir.file("missing.ctl");
    case Target::kDirectory:
      return dir.path().string();
    case Target::kNullPath:
      break;
  }
  return {};
}

const char* c_str_or_null(const std::string& s, Target target) {
  return target == Target::kNullPath ? nullptr : s.c_str();
}

class CApiTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("door.ctl", kDoorProfile); }
  TempDir dir;
};

struct LookupCase {
  const char* name;
  Target target;
  const char* section;  // nullptr: a NULL section
  const char* key;      // nullptr: a NULL key
  std::size_t size;
  bool null_value = false;
};

TEST_F(CApiTest, ProfileLookupsGiveTheLibrarysAnswers) {
  const std::vector<LookupCase> cases = {
      {"found", Target::kProfile, "MAIN", "STRINGANZ", 80},
      {"names in any case", Target::kProfile, "strings", "TEXT", 80},
      {"blanks kept", Target::kProfile, "MAIN", " SPACED ", 80},
      {"empty value", Target::kProfile, "MAIN", "EMPTY", 80},
      {"the repeat of a section", Target::kProfile, "MAIN", "LATER", 80},
      {"cut to the buffer", Target::kProfile, "MAIN", "LONG", 17},
      {"a long value whole", Target::kProfile, "MAIN", "LONG", 400},
      {"size 1: only the zero", Target::kProfile, "MAIN", "STRINGANZ", 1},
      {"size 0: nothing written", Target::kProfile, "MAIN", "STRINGANZ", 0},
      {"the largest size", Target::kProfile, "MAIN", "LONG", VORLIX_SIZE_MAX},
      {"no value buffer", Target::kProfile, "MAIN", "STRINGANZ", 80, true},
      {"no such key", Target::kProfile, "MAIN", "NOPE", 80},
      {"no such section", Target::kProfile, "NOPE", "STRINGANZ", 80},
      {"after Ctrl-Z", Target::kProfile, "AFTER", "KEY", 80},
      {"missing file", Target::kMissing, "MAIN", "STRINGANZ", 80},
      {"a directory", Target::kDirectory, "MAIN", "STRINGANZ", 80},
      {"NULL path", Target::kNullPath, "MAIN", "STRINGANZ", 80},
      {"NULL section", Target::kProfile, nullptr, "STRINGANZ", 80},
      {"NULL key", Target::kProfile, "MAIN", nullptr, 80},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = path_of(dir, c.target);
    std::vector<char> from_c = fresh_buffer(c.size);
    std::vector<char> from_cxx = fresh_buffer(c.size);
    const std::uint8_t c_result =
        vorlix_get_profile_string(c_str_or_null(path, c.target), c.section, c.key,
                                  c.null_value ? nullptr : from_c.data(), c.size);
    const std::uint8_t cxx_result = code_of(vorlix::profile::get_profile_string(
        c_str_or_null(path, c.target), c.section, c.key, c.null_value ? nullptr : from_cxx.data(),
        static_cast<std::int16_t>(c.size)));
    EXPECT_EQ(c_result, cxx_result);
    EXPECT_EQ(from_c, from_cxx);
    if (c.section != nullptr && c.key != nullptr) {
      EXPECT_EQ(vorlix_profile_section_exists(c_str_or_null(path, c.target), c.section),
                code_of(vorlix::profile::profile_section_exists(c_str_or_null(path, c.target),
                                                                c.section)));
    }
  }
  // The named results are the numbers the calls give.
  std::array<char, 8> value{};
  EXPECT_EQ(vorlix_get_profile_string(dir.file("door.ctl").c_str(), "MAIN", "STRINGANZ",
                                      value.data(), value.size()),
            VORLIX_OK);
  EXPECT_STREQ(value.data(), "5");
  EXPECT_EQ(vorlix_get_profile_string(dir.file("door.ctl").c_str(), "MAIN", "NOPE", nullptr, 0),
            VORLIX_NOT_FOUND);
  EXPECT_EQ(vorlix_profile_section_exists(dir.file("door.ctl").c_str(), "Strings"),
            VORLIX_SECTION_PRESENT);
  EXPECT_EQ(vorlix_profile_section_exists(dir.file("door.ctl").c_str(), "AFTER"),
            VORLIX_SECTION_ABSENT);
  EXPECT_EQ(vorlix_profile_section_exists(dir.file("missing").c_str(), "MAIN"),
            VORLIX_SECTION_UNREADABLE);
}

// Sizes the library's 16-bit buffers cannot take, refused before anything
// is read: no longer a negative size that writes nothing and gives 0. A
// NULL buffer's size is not looked at.
TEST_F(CApiTest, SizesAboveTheLargestAreOutOfRange) {
  const std::string path = dir.file("door.ctl");
  for (const std::size_t size :
       {std::size_t{VORLIX_SIZE_MAX} + 1, std::size_t{40000}, std::size_t{65536 + 80}, SIZE_MAX}) {
    SCOPED_TRACE(size);
    std::vector<char> buffer = fresh_buffer(80);
    EXPECT_EQ(vorlix_get_profile_string(path.c_str(), "MAIN", "STRINGANZ", buffer.data(), size),
              VORLIX_OUT_OF_RANGE);
    EXPECT_EQ(vorlix_read_file_line(path.c_str(), 0, buffer.data(), size), VORLIX_OUT_OF_RANGE);
    EXPECT_EQ(buffer, fresh_buffer(80));
    EXPECT_EQ(vorlix_get_profile_string(path.c_str(), "MAIN", "STRINGANZ", nullptr, size),
              VORLIX_OK);
  }
}

// An update made twice, once by each interface, on two copies of the same
// file (or on the same missing name in two folders): the same result and
// the same text afterwards, and no temporary file left in either folder.
struct UpdateCase {
  const char* name;
  std::string text;  // the file before; "" with exists false: no file
  bool exists = true;
  // The update through the C interface, then through the library's own.
  std::uint8_t (*c_call)(const char* path, const char* temp);
  std::uint8_t (*cxx_call)(const char* path, const char* temp);
  bool explicit_temp = false;
};

// The same call through both interfaces, as the two members of a case.
#define VORLIX_BOTH(call, ...)                                                   \
  [](const char* path, const char* temp) { return vorlix_##call(__VA_ARGS__); }, \
      [](const char* path, const char* temp) {                                   \
        return code_of(vorlix::profile::call(__VA_ARGS__));                      \
      }

using vorlix::testing::names_in;

TEST(CApiUpdates, GiveTheLibrarysResultsAndTexts) {
  const std::string twelve = "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\n";
  const std::vector<UpdateCase> cases = {
      {"set a key", kDoorProfile, true,
       VORLIX_BOTH(write_profile_string, path, "MAIN", "STRINGANZ", "7", temp)},
      {"add a key to a section", kDoorProfile, true,
       VORLIX_BOTH(write_profile_string, path, "Strings", "NEW", "v", temp)},
      {"add a section", kDoorProfile, true,
       VORLIX_BOTH(write_profile_string, path, "OTHER", "K", "v", temp)},
      {"through a named temporary file", kDoorProfile, true,
       VORLIX_BOTH(write_profile_string, path, "MAIN", "X", "y", temp), true},
      {"create the profile", "", false,
       VORLIX_BOTH(write_profile_string, path, "MAIN", "K", "v", temp)},
      {"a key holding =", kDoorProfile, true,
       VORLIX_BOTH(write_profile_string, path, "MAIN", "A=B", "v", temp)},
      {"a value holding a line feed", kDoorProfile, true,
       VORLIX_BOTH(write_profile_string, path, "MAIN", "K", "a\nb", temp)},
      {"NULL value", kDoorProfile, true,
       VORLIX_BOTH(write_profile_string, path, "MAIN", "K", nullptr, temp)},
      {"delete a key", kDoorProfile, true,
       VORLIX_BOTH(delete_profile_key, path, "main", "stringanz", temp)},
      {"delete a missing key", kDoorProfile, true,
       VORLIX_BOTH(delete_profile_key, path, "MAIN", "NOPE", temp)},
      {"delete from a missing profile", "", false,
       VORLIX_BOTH(delete_profile_key, path, "MAIN", "K", temp)},
      {"delete with a NULL key", kDoorProfile, true,
       VORLIX_BOTH(delete_profile_key, path, "MAIN", nullptr, temp)},
      {"replace line 0", twelve, true, VORLIX_BOTH(replace_file_line, path, 0, "new", temp)},
      {"replace line 11", twelve, true, VORLIX_BOTH(replace_file_line, path, 11, "new", temp)},
      {"lines added up to the new one", "a\nb", true,
       VORLIX_BOTH(replace_file_line, path, 5, "new", temp)},
      {"a text holding CR", twelve, true, VORLIX_BOTH(replace_file_line, path, 3, "a\rb", temp)},
      {"replace in a missing file", "", false,
       VORLIX_BOTH(replace_file_line, path, 3, "new", temp)},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir c_dir;
    TempDir cxx_dir;
    if (c.exists) {
      c_dir.write("file", c.text);
      cxx_dir.write("file", c.text);
    }
    const std::string c_temp = c_dir.file("temporary");
    const std::string cxx_temp = cxx_dir.file("temporary");
    const std::uint8_t c_result =
        c.c_call(c_dir.file("file").c_str(), c.explicit_temp ? c_temp.c_str() : nullptr);
    const std::uint8_t cxx_result =
        c.cxx_call(cxx_dir.file("file").c_str(), c.explicit_temp ? cxx_temp.c_str() : nullptr);
    EXPECT_EQ(c_result, cxx_result);
    EXPECT_EQ(names_in(c_dir.path().string()), names_in(cxx_dir.path().string()));
    if (c.exists || cxx_result == 0) {
      EXPECT_EQ(read_file(c_dir.file("file")), read_file(cxx_dir.file("file")));
    }
  }
}

#undef VORLIX_BOTH

TEST(CApiUpdates, NamedResultsAreTheNumbers) {
  TempDir dir;
  const std::string profile = dir.file("p.ini");
  EXPECT_EQ(vorlix_write_profile_string(profile.c_str(), "S", "K", "v", nullptr), VORLIX_OK);
  EXPECT_EQ(vorlix_write_profile_string(profile.c_str(), "S", "K=", "v", nullptr),
            VORLIX_CANNOT_WRITE);
  EXPECT_EQ(vorlix_delete_profile_key(dir.file("none").c_str(), "S", "K", nullptr),
            VORLIX_CANNOT_READ);
  EXPECT_EQ(vorlix_replace_file_line(profile.c_str(), 0, "a\nb", nullptr), VORLIX_LINE_NOT_WRITTEN);
  EXPECT_EQ(vorlix_replace_file_line(dir.file("none").c_str(), 0, "a", nullptr),
            VORLIX_CANNOT_READ);
}

// Lines 0 to 11 are replaced; a line past them is refused with a result of
// its own and the file is not touched (the library's rewrite without a
// change gave 0), whatever the number, also where 8 bits would wrap it
// onto a line that is replaced (256 + 3).
TEST(CApiUpdates, ALinePastTheTwelfthIsOutOfRange) {
  TempDir dir;
  const std::string text = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n";
  const std::string path = dir.write("DORINFO1.DEF", text);
  for (const unsigned line : {12U, 13U, 255U, 256U + 3U, UINT_MAX}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(vorlix_replace_file_line(path.c_str(), line, "new", nullptr), VORLIX_OUT_OF_RANGE);
    EXPECT_EQ(read_file(path), text);
    EXPECT_EQ(names_in(dir.path().string()), std::set<std::string>{"DORINFO1.DEF"});
  }
}

// Threads of one process take turns on a file as processes do: each update
// locks a descriptor of its own, so none is lost.
TEST(CApiUpdates, UpdatesFromManyThreadsAreAllKept) {
  TempDir dir;
  const std::string profile = dir.file("shared.ini");
  constexpr int kThreads = 4;
  constexpr int kKeys = 20;
  std::vector<std::thread> threads;
  std::array<int, kThreads> failures{};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
        if (vorlix_write_profile_string(profile.c_str(), "KEYS", key.c_str(), key.c_str(),
                                        nullptr) != VORLIX_OK)
          ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, (std::array<int, kThreads>{}));
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
      std::array<char, 16> value{};
      EXPECT_EQ(vorlix_get_profile_string(profile.c_str(), "KEYS", key.c_str(), value.data(),
                                          value.size()),
                VORLIX_OK)
          << key;
      EXPECT_EQ(value.data(), key);
    }
  }
}

TEST(CApiLineFiles, ReadsGiveTheLibrarysAnswers) {
  TempDir dir;
  dir.write("DORINFO1.DEF", "BBS\r\nJOHN\r\n\r\n" + std::string(500, 'z') +
                                "\nCOM1\x1a"
                                "after\n");
  struct ReadCase {
    const char* name;
    const char* file;  // nullptr: a NULL path
    unsigned skip;
    std::size_t size;
  };
  const std::vector<ReadCase> cases = {
      {"first line", "DORINFO1.DEF", 0, 80},
      {"an empty line", "DORINFO1.DEF", 2, 80},
      {"cut to the buffer", "DORINFO1.DEF", 3, 10},
      {"the last line", "DORINFO1.DEF", 4, 80},
      {"after Ctrl-Z", "DORINFO1.DEF", 5, 80},
      {"far beyond", "DORINFO1.DEF", 255, 80},
      {"beyond 8 bits", "DORINFO1.DEF", 256, 80},
      {"size 0", "DORINFO1.DEF", 1, 0},
      {"size 1", "DORINFO1.DEF", 1, 1},
      {"missing file", "missing", 0, 80},
      {"NULL path", nullptr, 0, 80},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.file != nullptr ? dir.file(c.file) : "";
    const char* p = c.file != nullptr ? path.c_str() : nullptr;
    std::vector<char> from_c = fresh_buffer(c.size);
    std::vector<char> from_cxx = fresh_buffer(c.size);
    EXPECT_EQ(vorlix_read_file_line(p, c.skip, from_c.data(), c.size),
              code_of(vorlix::profile::read_file_line(p, c.skip, from_cxx.data(),
                                                      static_cast<std::int16_t>(c.size))));
    EXPECT_EQ(from_c, from_cxx);
  }
  std::array<char, 8> line{};
  EXPECT_EQ(vorlix_read_file_line(dir.file("DORINFO1.DEF").c_str(), 9, line.data(), line.size()),
            VORLIX_NO_SUCH_LINE);
  // Line 256 + 1 is that line, not line 1.
  std::string many;
  for (int n = 0; n <= 300; ++n) many += std::to_string(n) + "\r\n";
  const std::string long_file = dir.write("long.txt", many);
  EXPECT_EQ(vorlix_read_file_line(long_file.c_str(), 257, line.data(), line.size()), VORLIX_OK);
  EXPECT_STREQ(line.data(), "257");
}

std::string art_file(const char* name) {
  return vorlix::testing::read_file(std::string(VORLIX_ART_DIR) + "/" + name);
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(CApiRenderer, RendersAsTheLibraryDoes) {
  TempDir dir;
  const std::string hand_made =
      "\x1b[1;37;44m\x1b[2J\x1b[5;10Hblue\x1b[0;5;33;41m blink \x1b[m\r\n\ttab\x1a\x1b[s"
      "\x1b[20;70Hfar\x1b[u back\x08X\x1b[99;99HZ\x1b[-2A";
  struct RenderCase {
    const char* name;
    std::string art;
    unsigned width;
    unsigned height;
  };
  const std::vector<RenderCase> cases = {
      {"hand-made", hand_made, 80, 25},
      {"a small buffer scrolls", hand_made, 7, 3},
      {"one cell", hand_made, 1, 1},
      {"the largest buffer", art_file("ansilove/bs-ansilove.ans"), 255, 255},
      {"real art", art_file("ansilove.js/ELM.ANS"), 80, 25},
      {"no width", hand_made, 0, 25},
      {"no height", hand_made, 80, 0},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("art.ans", c.art);
    const std::size_t size = 2U * c.width * c.height;
    const auto width = static_cast<std::uint8_t>(c.width);
    const auto height = static_cast<std::uint8_t>(c.height);
    std::vector<std::uint8_t> from_c(size + kGuard, 0xAA);
    std::vector<std::uint8_t> from_cxx(size + kGuard, 0xAA);
    EXPECT_EQ(vorlix_render_ansi_to_buffer(path.c_str(), from_c.data(), size, c.width, c.height),
              vorlix::ansi::render_ansi_to_buffer(path.c_str(), from_cxx.data(), width, height));
    EXPECT_EQ(from_c, from_cxx);

    std::vector<std::uint8_t> bytes_c(size + kGuard, 0xAA);
    std::vector<std::uint8_t> bytes_cxx(size + kGuard, 0xAA);
    const auto art = bytes_of(c.art);
    EXPECT_EQ(
        vorlix_render_ansi_bytes(art.data(), art.size(), bytes_c.data(), size, c.width, c.height),
        vorlix::ansi::render_ansi_bytes(art, std::span(bytes_cxx).first(size), width, height));
    EXPECT_EQ(bytes_c, bytes_cxx);
    // A buffer one byte short is refused, untouched, by both calls.
    if (size > 0) {
      std::vector<std::uint8_t> short_buffer(size, 0xAA);
      EXPECT_EQ(vorlix_render_ansi_bytes(art.data(), art.size(), short_buffer.data(), size - 1,
                                         c.width, c.height),
                VORLIX_ART_BAD_SIZE);
      EXPECT_EQ(vorlix_render_ansi_to_buffer(path.c_str(), short_buffer.data(), size - 1, c.width,
                                             c.height),
                VORLIX_ART_BAD_SIZE);
      EXPECT_EQ(short_buffer, std::vector<std::uint8_t>(size, 0xAA));
    }
  }
}

// A side above 255 is refused, never taken modulo 256: 256 + 80 is not 80.
TEST(CApiRenderer, SidesAbove255AreBadSizes) {
  TempDir dir;
  const std::string path = dir.write("art.ans", "hello");
  const auto art = bytes_of("hello");
  std::vector<std::uint8_t> cells(2U * 336 * 336, 0xAA);
  for (const auto& [width, height] : {std::pair{256U + 80U, 25U}, std::pair{80U, 256U + 25U},
                                      std::pair{256U, 256U}, std::pair{UINT_MAX, 1U}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    EXPECT_EQ(vorlix_render_ansi_to_buffer(path.c_str(), cells.data(), cells.size(), width, height),
              VORLIX_ART_BAD_SIZE);
    EXPECT_EQ(
        vorlix_render_ansi_bytes(art.data(), art.size(), cells.data(), cells.size(), width, height),
        VORLIX_ART_BAD_SIZE);
    EXPECT_EQ(cells[0], 0xAA);
  }
  unsigned rows = 0;
  EXPECT_EQ(vorlix_ansi_file_height(path.c_str(), 256, &rows), VORLIX_ART_BAD_SIZE);
  EXPECT_EQ(vorlix_ansi_file_height(path.c_str(), 80, nullptr), VORLIX_ART_BAD_SIZE);
}

// The rows down to the last one that shows anything, as vorlix-ansi render
// --height auto draws them: trailing blank rows left out, an erased screen
// starting again, art taller than the renderers' 255 rows told whole.
TEST(CApiHeight, IsTheRowsTheArtDrawsOn) {
  TempDir dir;
  struct HeightCase {
    const char* name;
    std::string art;
    unsigned width;
    unsigned height;
  };
  const std::vector<HeightCase> cases = {
      {"no art", "", 80, 1},
      {"three lines", "a\r\nb\r\nc", 80, 3},
      {"blank lines after the art", "a\r\n\r\n   \r\n", 80, 1},
      {"a blank in another colour shows", "a\r\n\x1b[44m \x1b[m\r\n\r\n", 80, 2},
      {"a line wrapped at the width", std::string(81, 'x'), 80, 2},
      {"the same line at its own width", std::string(81, 'x'), 81, 1},
      {"a position far down", "\x1b[300;1Hx", 80, 300},
      {"the erased screen starts again", "a\r\nb\r\nc\x1b[2Jx", 80, 1},
      {"a position past the tallest", "\x1b[32767;1Hx\r\n\r\ny", 80, 32767},
  };
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("art.ans", c.art);
    unsigned rows = 0;
    EXPECT_EQ(vorlix_ansi_file_height(path.c_str(), c.width, &rows), VORLIX_ART_DONE);
    EXPECT_EQ(rows, c.height);
  }
  unsigned rows = 7;
  EXPECT_EQ(vorlix_ansi_file_height(dir.file("missing").c_str(), 80, &rows),
            VORLIX_ART_CANNOT_OPEN);
  EXPECT_EQ(vorlix_ansi_file_height(dir.path().c_str(), 80, &rows), VORLIX_ART_CANNOT_OPEN);
  EXPECT_EQ(rows, 7U);
}

// Real art (without a SAUCE record, which the tool takes off): the height
// of vorlix-ansi's picture, which is also the least one that renders the
// art without a row scrolling off.
TEST(CApiHeight, IsTheToolsHeight) {
  const std::string path = std::string(VORLIX_ART_DIR) + "/ansilove.js/ELM.ANS";
  unsigned rows = 0;
  ASSERT_EQ(vorlix_ansi_file_height(path.c_str(), 80, &rows), VORLIX_ART_DONE);
  const TempDir dir;
  const vorlix::testing::ProcessResult tool = vorlix::testing::run_program(
      dir.path().string(), vorlix::testing::program_path("vorlix-ansi"),
      {"render", path, "--width", "80", "--height", "auto", "--raw"});
  ASSERT_EQ(tool.exit_code, 0) << tool.err;
  EXPECT_EQ(rows, tool.out.size() / (2U * 80U));
  ASSERT_LE(rows, 255U);
  std::vector<std::uint8_t> cells(2U * 80U * rows);
  ASSERT_EQ(vorlix_render_ansi_to_buffer(path.c_str(), cells.data(), cells.size(), 80, rows),
            VORLIX_ART_DONE);
  EXPECT_TRUE(std::equal(cells.begin(), cells.end(), tool.out.begin(), tool.out.end(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
      << "the rendered picture differs from the tool's";
}

TEST(CApiRenderer, RefusesWhatIsNoBuffer) {
  TempDir dir;
  const std::string path = dir.write("art.ans", "hello");
  std::array<std::uint8_t, 2 * 4 * 2> cells{};
  EXPECT_EQ(vorlix_render_ansi_to_buffer(path.c_str(), nullptr, cells.size(), 4, 2),
            vorlix::ansi::render_ansi_to_buffer(path.c_str(), nullptr, 4, 2));
  EXPECT_EQ(
      vorlix_render_ansi_to_buffer(dir.file("missing").c_str(), cells.data(), cells.size(), 4, 2),
      VORLIX_ART_CANNOT_OPEN);
  EXPECT_EQ(vorlix_render_ansi_to_buffer(nullptr, cells.data(), cells.size(), 4, 2),
            VORLIX_ART_CANNOT_OPEN);
  EXPECT_EQ(vorlix_render_ansi_to_buffer(dir.path().c_str(), cells.data(), cells.size(), 4, 2),
            VORLIX_ART_CANNOT_OPEN);
  // No bytes where some are promised: refused, nothing written; no bytes at
  // all: an empty picture.
  cells.fill(0xAA);
  const auto untouched = cells;
  EXPECT_EQ(vorlix_render_ansi_bytes(nullptr, 5, cells.data(), cells.size(), 4, 2),
            VORLIX_ART_CANNOT_OPEN);
  EXPECT_EQ(cells, untouched);
  EXPECT_EQ(vorlix_render_ansi_bytes(nullptr, 0, cells.data(), cells.size(), 4, 2),
            VORLIX_ART_DONE);
  EXPECT_EQ(cells[0], ' ');
  EXPECT_EQ(cells[1], 7);
  EXPECT_EQ(
      vorlix_render_ansi_bytes(reinterpret_cast<const std::uint8_t*>("x"), 1, nullptr, 16, 4, 2),
      VORLIX_ART_BAD_SIZE);
}

TEST(CApiPlayer, RefusesADescriptorItCannotWriteTo) {
  TempDir dir;
  const std::string path = dir.write("art.ans", "hello");
  EXPECT_EQ(vorlix_play_ansi_file(path.c_str(), -1), VORLIX_ART_BAD_TERMINAL);
  const int read_only = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  EXPECT_EQ(vorlix_play_ansi_file(path.c_str(), read_only), VORLIX_ART_BAD_TERMINAL);
  ::close(read_only);
  // A closed descriptor, the one just freed.
  EXPECT_EQ(vorlix_play_ansi_file(path.c_str(), read_only), VORLIX_ART_BAD_TERMINAL);
}

TEST(CApiPlayer, GivesTheGlyphsAsTextToWhatIsNoTerminal) {
  TempDir dir;
  const std::string path = dir.write("art.ans", "ab\x1b[31mc\xdb\r\nd");
  const std::string out = dir.file("out.txt");
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(vorlix_play_ansi_file(path.c_str(), fd), VORLIX_ART_DONE);
  EXPECT_EQ(vorlix_play_ansi_file(dir.file("missing").c_str(), fd), VORLIX_ART_CANNOT_OPEN);
  ::close(fd);
  EXPECT_EQ(read_file(out), "abc\u2588\r\nd");
}

TEST(CApiVersion, IsTheProjectsVersion) {
  EXPECT_STREQ(vorlix_version(), VORLIX_PROJECT_VERSION);
  EXPECT_STREQ(VORLIX_VERSION_STRING, VORLIX_PROJECT_VERSION);
  EXPECT_EQ(std::to_string(VORLIX_VERSION_MAJOR) + "." + std::to_string(VORLIX_VERSION_MINOR) +
                "." + std::to_string(VORLIX_VERSION_PATCH),
            VORLIX_PROJECT_VERSION);
}

// The words of every result: a row of the header's results table for each
// call, read from the header itself, and a result the table marks "-" (or
// any other number) is unknown to that call. Every call of the header is in
// the table, or gives no results.
TEST(CApiResultString, NamesEveryResultOfTheHeadersTable) {
  const std::string header = read_file(std::string(VORLIX_SOURCE_DIR) + "/include/vorlix/vorlix.h");
  const std::size_t table = header.find(" *   call ");
  ASSERT_NE(table, std::string::npos);
  std::set<std::string> in_table;
  for (std::size_t at = header.find('\n', table) + 1;; at = header.find('\n', at) + 1) {
    const std::string row = header.substr(at, header.find('\n', at) - at);
    if (!row.starts_with(" *   vorlix_")) break;
    const std::string call = row.substr(5, row.find(' ', 5) - 5);
    in_table.insert(call);
    // The columns of results 0 to 4: cells of words, two blanks apart.
    std::vector<std::string> cells;
    for (std::size_t c = row.find_first_not_of(' ', 5 + call.size()); c != std::string::npos;) {
      const std::size_t end = row.find("  ", c);
      cells.push_back(row.substr(c, end == std::string::npos ? end : end - c));
      c = end == std::string::npos ? end : row.find_first_not_of(' ', end);
    }
    ASSERT_EQ(cells.size(), 5U) << row;
    for (unsigned result = 0; result < 8; ++result) {
      SCOPED_TRACE(call + " " + std::to_string(result));
      const std::string words = vorlix_result_string(call.c_str(), result);
      if (result < cells.size() && cells[result] != "-")
        EXPECT_NE(words, "unknown result");
      else
        EXPECT_EQ(words, "unknown result");
    }
  }
  for (std::size_t at = header.find("\nVORLIX_API "); at != std::string::npos;
       at = header.find("\nVORLIX_API ", at + 1)) {
    const std::size_t name = header.find("vorlix_", at);
    const std::string call = header.substr(name, header.find('(', name) - name);
    SCOPED_TRACE(call);
    if (in_table.contains(call)) continue;
    EXPECT_EQ(std::string(vorlix_result_string(call.c_str(), 0)), "unknown result");
  }
  EXPECT_STREQ(vorlix_result_string("vorlix_frobnicate", 0), "unknown call");
  EXPECT_STREQ(vorlix_result_string(nullptr, 0), "unknown call");
  EXPECT_STREQ(vorlix_result_string("vorlix_get_profile_string", VORLIX_NOT_FOUND),
               "no such section, or no such key in it");
}

}  // namespace
