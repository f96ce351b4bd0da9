// get_profile_string and profile_section_exists: the format rules as a
// table of profiles, each case run from a file, from a file with CR LF line
// ends, and from memory in tiny blocks, whole lines or in pieces; and what
// is no regular file.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "child.h"
#include "common/unique_fd.h"
#include "profile/line_file.h"
#include "profile/line_reader.h"
#include "profile/profile.h"
#include "profile/profile_cache.h"
#include "profile/profile_index.h"
#include "profile/profile_scan.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

using namespace std::string_literals;

constexpr char kUntouched = '\xAA';
constexpr std::size_t kGuard = 8;  // bytes after the buffer that must stay untouched

struct LookupCase {
  const char* name;
  std::string profile;
  std::string section;
  std::string key;
  std::int16_t size;
  LookupResult result;
  std::string value;  // the bytes before the zero fill (kFound only)
};

const std::string k255 = std::string(255, 'x');
const std::string k300 = std::string(300, 'v');

const LookupCase kLookups[] = {
    {"small letters match", "[main]\nstringanz=3\n", "MAIN", "STRINGANZ", 256, LookupResult::kFound,
     "3"},
    {"small letters in the caller's names", "[MAIN]\nSTRINGANZ=3\n", "main", "stringanz", 256,
     LookupResult::kFound, "3"},
    {"letters above 127 match only themselves", "[\x8eMAIN]\nK=1\n", "\x84MAIN", "K", 256,
     LookupResult::kNotFound, ""},
    {"identical bytes above 127 match", "[\x8eMAIN]\n\x99=1\n", "\x8eMAIN", "\x99", 256,
     LookupResult::kFound, "1"},
    {"a space before [ is no header", " [MAIN]\nK=1\n", "MAIN", "K", 256, LookupResult::kNotFound,
     ""},
    {"a space after ] is no header", "[MAIN] \nK=1\n", "MAIN", "K", 256, LookupResult::kNotFound,
     ""},
    {"spaces inside the brackets belong to the name", "[ MAIN ]\nK=1\n", " MAIN ", "K", 256,
     LookupResult::kFound, "1"},
    {"a name with inner spaces is another name", "[ MAIN ]\nK=1\n", "MAIN", "K", 256,
     LookupResult::kNotFound, ""},
    {"an empty section name", "[]\nK=1\n", "", "K", 256, LookupResult::kFound, "1"},
    {"a bracket inside the name", "[A]]\nK=1\n", "A]", "K", 256, LookupResult::kFound, "1"},
    {"a space before = belongs to the key", "[A]\nK =1\n", "A", "K", 256, LookupResult::kNotFound,
     ""},
    {"the key with its space", "[A]\nK =1\n", "A", "K ", 256, LookupResult::kFound, "1"},
    {"a space after = begins the value", "[A]\nK= 1\n", "A", "K", 256, LookupResult::kFound, " 1"},
    {"an empty value", "[A]\nK=\n", "A", "K", 256, LookupResult::kFound, ""},
    {"an empty key", "[A]\n=v\n", "A", "", 256, LookupResult::kFound, "v"},
    {"everything after the first = is the value", "[A]\nK=a=b\n", "A", "K", 256,
     LookupResult::kFound, "a=b"},
    {"a key given with = matches nothing", "[A]\nK=V=1\n", "A", "K=V", 256, LookupResult::kNotFound,
     ""},
    {"a semicolon begins a key, not a remark", "[A]\n;K=1\n", "A", ";K", 256, LookupResult::kFound,
     "1"},
    {"the remark-looking line is no key K", "[A]\n;K=1\n", "A", "K", 256, LookupResult::kNotFound,
     ""},
    {"blank lines and remarks are passed over", "[A]\n\nremark\nK=1\n", "A", "K", 256,
     LookupResult::kFound, "1"},
    {"a key line above the first header", "K=1\n[MAIN]\n", "MAIN", "K", 256,
     LookupResult::kNotFound, ""},
    {"a key of another section", "[A]\nK=1\n[B]\n", "B", "K", 256, LookupResult::kNotFound, ""},
    {"a longer section name is another section", "[AB]\nK=1\n", "A", "K", 256,
     LookupResult::kNotFound, ""},
    {"the first of two key lines", "[A]\nK=1\nK=2\n", "A", "K", 256, LookupResult::kFound, "1"},
    {"the first occurrence of a section wins", "[A]\nK=1\n[A]\nK=2\n", "A", "K", 256,
     LookupResult::kFound, "1"},
    {"a repeat directly after the body is searched", "[A]\nX=1\n[A]\nK=2\n", "A", "K", 256,
     LookupResult::kFound, "2"},
    {"a repeat further down is searched", "[A]\nX=1\n[B]\nK=2\n[A]\nK=3\n", "A", "K", 256,
     LookupResult::kFound, "3"},
    {"a [ line without ] ends the body", "[A]\n[junk\nK=1\n", "A", "K", 256,
     LookupResult::kNotFound, ""},
    {"a lone [ ends the body", "[A]\n[\nK=1\n", "A", "K", 256, LookupResult::kNotFound, ""},
    {"a last line without LF", "[A]\nK=value", "A", "K", 256, LookupResult::kFound, "value"},
    {"Ctrl-Z hides the lines after it", "[A]\n\x1aK=1\n", "A", "K", 256, LookupResult::kNotFound,
     ""},
    {"Ctrl-Z ends the value",
     "[A]\nK=1\x1a"
     "2\n",
     "A", "K", 256, LookupResult::kFound, "1"},
    {"CR inside a line is dropped", "[A\r]\nK=1\r2\n", "A", "K", 256, LookupResult::kFound, "12"},
    {"size 1 gives the empty string", "[A]\nK=value\n", "A", "K", 1, LookupResult::kFound, ""},
    {"a value cut to size - 1", "[A]\nK=abcde\n", "A", "K", 4, LookupResult::kFound, "abc"},
    {"a value of exactly size - 1", "[A]\nK=abc\n", "A", "K", 4, LookupResult::kFound, "abc"},
    {"a short value is zero-filled", "[A]\nK=a\n", "A", "K", 16, LookupResult::kFound, "a"},
    {"a value longer than 254 arrives whole", "[A]\nK=" + k300 + "\n", "A", "K", 400,
     LookupResult::kFound, k300},
    {"a long line never splits into a header", "[B]\n" + k255 + "[A]\nK=1\n", "A", "K", 256,
     LookupResult::kNotFound, ""},
    {"a long line never splits into a key line", "[A]\n" + k255 + "K=1\n", "A", "K", 256,
     LookupResult::kNotFound, ""},
    {"a long line ends no body", "[A]\n" + k255 + "[B]x\nK=1\n", "A", "K", 256,
     LookupResult::kFound, "1"},
    {"a zero byte stays in the value", "[A]\nK=ab\0cd\n"s, "A", "K", 8, LookupResult::kFound,
     "ab\0cd"s},
    {"a zero byte ends no header", "[A]\0\nK=1\n"s, "A", "K", 256, LookupResult::kNotFound, ""},
    {"a zero byte stays in the key", "[A]\nK\0=1\n"s, "A", "K", 256, LookupResult::kNotFound, ""},
    {"an empty profile", "", "A", "K", 256, LookupResult::kNotFound, ""},
};

// The buffer as it must be after the call: the value and its zero fill for
// result 0, otherwise as the caller left it; the guard bytes always so.
std::string expected_buffer(const LookupCase& c) {
  std::string b(static_cast<std::size_t>(c.size) + kGuard, kUntouched);
  if (c.result == LookupResult::kFound) {
    b.replace(0, static_cast<std::size_t>(c.size), static_cast<std::size_t>(c.size), '\0');
    b.replace(0, c.value.size(), c.value);
  }
  return b;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

TEST(GetProfileString, FollowsTheFormatRules) {
  testing::TempDir dir;
  for (const LookupCase& c : kLookups) {
    for (const bool crlf : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (crlf ? " (CR LF)" : " (LF)"));
      const std::string path = dir.write("p.ini", crlf ? with_crlf(c.profile) : c.profile);
      std::string buffer(static_cast<std::size_t>(c.size) + kGuard, kUntouched);
      EXPECT_EQ(
          get_profile_string(path.c_str(), c.section.c_str(), c.key.c_str(), buffer.data(), c.size),
          c.result);
      EXPECT_EQ(buffer, expected_buffer(c));
      // Without a buffer, the result alone tells.
      EXPECT_EQ(get_profile_string(path.c_str(), c.section.c_str(), c.key.c_str(), nullptr, 0),
                c.result);
    }
  }
}

// The index of one reading, and the cached reading of the file, answer
// every lookup as get_profile_string does.
TEST(GetProfileString, TheIndexAndTheCachedReadingAgree) {
  testing::TempDir dir;
  for (const LookupCase& c : kLookups) {
    for (const bool crlf : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (crlf ? " (CR LF)" : " (LF)"));
      const std::string text = crlf ? with_crlf(c.profile) : c.profile;
      const CachedProfile cached(dir.write("p.ini", text));
      const ProfileIndex index = ProfileIndex::of_text(text);
      for (const ProfileSource* source : {static_cast<const ProfileSource*>(&index),
                                          static_cast<const ProfileSource*>(&cached)}) {
        std::string buffer(static_cast<std::size_t>(c.size) + kGuard, kUntouched);
        EXPECT_EQ(source->get_string(c.section.c_str(), c.key.c_str(), buffer.data(), c.size),
                  c.result);
        EXPECT_EQ(buffer, expected_buffer(c));
        EXPECT_EQ(source->get_string(c.section.c_str(), c.key.c_str(), nullptr, 0), c.result);
      }
    }
  }
}

TEST(GetProfileString, TheScanFromMemoryAgreesInAnyBlockSize) {
  for (const LookupCase& c : kLookups) {
    for (const std::size_t block : {1, 2, 5}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      LineReader reader(c.profile, block);
      const auto hit = find_key(reader, c.section, c.key);
      ASSERT_EQ(hit.has_value(), c.result == LookupResult::kFound);
      std::string buffer(static_cast<std::size_t>(c.size) + kGuard, kUntouched);
      if (hit) fill_value_buffer(hit->value, buffer.data(), c.size);
      EXPECT_EQ(buffer, expected_buffer(c));
    }
  }
}

// In pieces, the smallest block that lookup_capacity() allows is enough:
// every line longer than it is passed over unheld, and a hit holds all of
// the value that the buffer takes.
TEST(GetProfileString, TheScanInPiecesAgreesWithTheSmallestBlockItNeeds) {
  for (const LookupCase& c : kLookups) {
    const std::size_t least =
        lookup_capacity(c.section, c.key, static_cast<std::size_t>(std::max(c.size - 1, 0)));
    for (const std::size_t block : {least, least + 1, least + 7}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      LineReader reader(c.profile, block, LongLines::kInPieces);
      const auto hit = find_key(reader, c.section, c.key);
      ASSERT_EQ(hit.has_value(), c.result == LookupResult::kFound);
      std::string buffer(static_cast<std::size_t>(c.size) + kGuard, kUntouched);
      if (hit) fill_value_buffer(hit->value, buffer.data(), c.size);
      EXPECT_EQ(buffer, expected_buffer(c));
      LineReader sections(c.profile, block, LongLines::kInPieces);
      LineReader whole(c.profile);
      EXPECT_EQ(find_section(sections, c.section), find_section(whole, c.section));
    }
  }
}

TEST(GetProfileString, KeyHitGivesTheLineNumberOfTheKeyLine) {
  const std::string profile = "K=0\n[A]\r\n\nK=1\n";
  LineReader reader(profile);
  const auto hit = find_key(reader, "a", "k");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->value, "1");
  EXPECT_EQ(hit->line_number, 4U);
}

TEST(GetProfileString, AProfileThatCannotBeReadGives1AndLeavesTheBuffer) {
  testing::TempDir dir;
  for (const std::string& path : {dir.file("missing.ini"), dir.path().string()}) {
    SCOPED_TRACE(path);
    char buffer[8] = "keepme";
    EXPECT_EQ(get_profile_string(path.c_str(), "A", "K", buffer, 8), LookupResult::kCannotRead);
    EXPECT_STREQ(buffer, "keepme");
  }
}

// Names and buffers longer than the lookup's own block take one of their
// size; the value still arrives whole.
TEST(GetProfileString, LongNamesAndALargeBufferFindTheirValue) {
  testing::TempDir dir;
  const std::string section(20000, 's');
  const std::string key(17000, 'k');
  const std::string value(30000, 'v');
  const std::string path = dir.write("p.ini", "[" + section + "x]\n" + key + "=no\n[" + section +
                                                  "]\n" + key + "=" + value + "\n");
  std::string buffer(32767, kUntouched);
  ASSERT_EQ(get_profile_string(path.c_str(), section.c_str(), key.c_str(), buffer.data(), 32767),
            LookupResult::kFound);
  EXPECT_EQ(buffer.substr(0, value.size()), value);
  EXPECT_EQ(buffer.find_first_not_of('\0', value.size()), std::string::npos);
  EXPECT_EQ(profile_section_exists(path.c_str(), section.c_str()), SectionResult::kPresent);
}

TEST(GetProfileString, FindsTheKeyBehindManyBlocksAndAHugeLine) {
  testing::TempDir dir;
  std::string profile;
  for (int i = 0; i < 5000; ++i) {
    profile += "[SECTION_" + std::to_string(i) + "]\r\nKEY=value " + std::to_string(i) + "\r\n";
  }
  profile += "[HUGE]\r\nLINE=" + std::string(300 * 1024, 'h') + "\r\nKEY=after the huge line\r\n";
  const std::string path = dir.write("big.ini", profile);
  char buffer[64];
  EXPECT_EQ(get_profile_string(path.c_str(), "section_4999", "key", buffer, sizeof buffer),
            LookupResult::kFound);
  EXPECT_STREQ(buffer, "value 4999");
  EXPECT_EQ(get_profile_string(path.c_str(), "HUGE", "KEY", buffer, sizeof buffer),
            LookupResult::kFound);
  EXPECT_STREQ(buffer, "after the huge line");
  EXPECT_EQ(get_profile_string(path.c_str(), "HUGE", "LINE", buffer, sizeof buffer),
            LookupResult::kFound);
  EXPECT_EQ(std::string(buffer), std::string(63, 'h'));
}

struct SectionCase {
  const char* name;
  std::string profile;
  const char* section;
  SectionResult result;
};

const SectionCase kSections[] = {
    {"the first header", "[A]\nK=1\n", "A", SectionResult::kPresent},
    {"a header further down", "x\n[B]\n\n[A]\n", "A", SectionResult::kPresent},
    {"small letters", "[a]\n", "A", SectionResult::kPresent},
    {"a header without line feed", "[B]\n[A]", "A", SectionResult::kPresent},
    {"an absent section", "[B]\nA=1\n[AA]\n", "A", SectionResult::kAbsent},
    {"a space before [", " [A]\n", "A", SectionResult::kAbsent},
    {"hidden behind Ctrl-Z", "[B]\n\x1a[A]\n", "A", SectionResult::kAbsent},
    {"no header in a long line", k255 + "[A]\n", "A", SectionResult::kAbsent},
    {"an empty profile", "", "A", SectionResult::kAbsent},
};

TEST(ProfileSectionExists, FindsHeadersAnywhere) {
  testing::TempDir dir;
  for (const SectionCase& c : kSections) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("p.ini", c.profile);
    EXPECT_EQ(profile_section_exists(path.c_str(), c.section), c.result);
  }
}

TEST(ProfileSectionExists, TheIndexFindsTheFirstHeaderAsTheScanDoes) {
  for (const SectionCase& c : kSections) {
    SCOPED_TRACE(c.name);
    LineReader reader(c.profile);
    EXPECT_EQ(ProfileIndex::of_text(c.profile).first_header(c.section),
              find_section(reader, c.section));
  }
}

TEST(ProfileSectionExists, AProfileThatCannotBeReadGives2) {
  testing::TempDir dir;
  EXPECT_EQ(profile_section_exists(dir.file("missing.ini").c_str(), "A"),
            SectionResult::kCannotRead);
  EXPECT_EQ(profile_section_exists(dir.path().c_str(), "A"),
            SectionResult::kCannotRead);  // a folder
}

// A FIFO without a writer, endless devices, a socket, a folder: none is a
// profile or a line file, each cannot be opened for reading, at once. The
// calls run in a child with an alarm, so that one that waits fails the
// test instead of stopping it.
TEST(NoRegularFile, CannotBeOpenedForReadingAndNothingWaitsOnIt) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = dir.file("socket");
  const UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM, 0));
  ASSERT_TRUE(sock);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(sock.get(), 1), 0);

  const std::string verdict = testing::in_child([&] {
    ::alarm(20);
    std::string wrong;
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom"),
                                    socket_path, dir.path().string()}) {
      char buffer[8] = "keepme";
      if (get_profile_string(path.c_str(), "A", "K", buffer, 8) != LookupResult::kCannotRead)
        wrong += path + ": get_profile_string is not kCannotRead\n";
      if (profile_section_exists(path.c_str(), "A") != SectionResult::kCannotRead)
        wrong += path + ": profile_section_exists is not kCannotRead\n";
      if (read_file_line(path.c_str(), 3, buffer, 8) != LineReadResult::kCannotRead)
        wrong += path + ": read_file_line is not kCannotRead\n";
      if (std::strcmp(buffer, "keepme") != 0) wrong += path + ": the buffer was written\n";
    }
    return wrong;
  });
  EXPECT_EQ(verdict, "");
}

// What is no regular file is never even opened: opening a device can act
// on it (a serial port raises DTR). inotify tells every open of the file.
TEST(NoRegularFile, IsNeverOpened) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string file = dir.write("profile.ini", "[A]\r\nK=v\r\n");
  const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch);
  ASSERT_GE(::inotify_add_watch(watch.get(), fifo.c_str(), IN_OPEN), 0);
  ASSERT_GE(::inotify_add_watch(watch.get(), file.c_str(), IN_OPEN), 0);
  const auto opens = [&] {
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch.get(), events, sizeof events);
    return n > 0 ? n / static_cast<ssize_t>(sizeof(inotify_event)) : 0;
  };

  char buffer[8] = "keepme";
  EXPECT_EQ(get_profile_string(fifo.c_str(), "A", "K", buffer, 8), LookupResult::kCannotRead);
  EXPECT_EQ(read_file_line(fifo.c_str(), 0, buffer, 8), LineReadResult::kCannotRead);
  EXPECT_EQ(profile_section_exists(fifo.c_str(), "A"), SectionResult::kCannotRead);
  EXPECT_EQ(opens(), 0) << "the FIFO was opened";
  // The watch does see opens: a regular file is opened once per call.
  EXPECT_EQ(get_profile_string(file.c_str(), "A", "K", buffer, 8), LookupResult::kFound);
  EXPECT_GE(opens(), 1);
}

}  // namespace
}  // namespace vorlix::profile
