// The cached reading of a profile: read once while the file stays the same,
// read afresh after every kind of change (an edit in place, an edit whose
// modification time was put back, a replacement by rename; a reading taken
// within the clock's grain of the file's last change trusted for one lookup
// only), failing as get_profile_string when the
// file is gone, and streamed like get_profile_string when it is too large.
#include "profile/profile_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "profile/profile.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

std::string value_of(const CachedProfile& profile, const char* section, const char* key,
                     LookupResult* result = nullptr) {
  char buffer[64] = "untouched";
  const LookupResult r = profile.get_string(section, key, buffer, sizeof buffer);
  if (result != nullptr) *result = r;
  return buffer;
}

// Looks up until a reading stands clear of the file's last change, so that
// the next lookups are answered from it (a file just written is read again
// at each lookup for a while).
void wait_until_trusted(const CachedProfile& profile) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    (void)value_of(profile, "A", "K");
    const std::size_t before = profile.readings();
    (void)value_of(profile, "A", "K");
    if (profile.readings() == before) return;
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the reading never stood clear";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(CachedProfile, AnUnchangedFileIsReadOnce) {
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[A]\r\nK=1\r\n[B]\r\nK=2\r\n");
  const CachedProfile profile(path);
  wait_until_trusted(profile);
  const std::size_t readings = profile.readings();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(value_of(profile, "A", "K"), "1");
    EXPECT_EQ(value_of(profile, "b", "k"), "2");
  }
  EXPECT_EQ(profile.readings(), readings);
}

TEST(CachedProfile, EveryChangeShowsAtTheNextLookup) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, testing::TempDir& dir)> change;
    std::string value;  // after the change
    LookupResult result = LookupResult::kFound;
  };
  const Case cases[] = {
      {"an edit in place of the same size",
       [](const std::string& path, testing::TempDir&) {
         testing::write_file(path, "[A]\r\nK=new\r\n");
       },
       "new"},
      {"an edit whose modification time is put back",
       [](const std::string& path, testing::TempDir&) {
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         testing::write_file(path, "[A]\r\nK=new\r\n");
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       },
       "new"},
      {"a replacement by rename",
       [](const std::string& path, testing::TempDir& dir) {
         std::filesystem::rename(dir.write("next.ini", "[A]\r\nK=new\r\n"), path);
       },
       "new"},
      {"a longer value",
       [](const std::string& path, testing::TempDir&) {
         testing::write_file(path, "[A]\r\nK=longer\r\n");
       },
       "longer"},
      {"a removal",
       [](const std::string& path, testing::TempDir&) { std::filesystem::remove(path); },
       "untouched", LookupResult::kCannotRead},
      {"a folder in its place",
       [](const std::string& path, testing::TempDir&) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       "untouched", LookupResult::kCannotRead},
  };
  // Each change through the file's events, and through a path whose
  // folder is a symbolic link, where a stat of each check stands in.
  for (const bool through_link : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (through_link ? ", through a link" : ""));
      testing::TempDir dir;
      std::filesystem::create_directory(dir.file("sub"));
      std::filesystem::create_directory_symlink("sub", dir.file("link"));
      const std::string path = dir.write("sub/p.ini", "[A]\r\nK=old\r\n");
      const CachedProfile profile(dir.file(through_link ? "link/p.ini" : "sub/p.ini"));
      wait_until_trusted(profile);
      {
        // The watch is armed by the first lookup in a batch.
        const CachedProfile::Batch batch(profile);
        ASSERT_EQ(value_of(profile, "A", "K"), "old");
      }
      EXPECT_EQ(profile.watched(), !through_link);
      c.change(path, dir);
      LookupResult result = LookupResult::kFound;
      EXPECT_EQ(value_of(profile, "A", "K", &result), c.value);
      EXPECT_EQ(result, c.result);
    }
  }
}

// A folder on the path renamed away, or another file of the folder
// changing, as the file's events see them.
TEST(CachedProfile, TheFoldersOnThePathAreWatchedToo) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.file("a/b"));
  dir.write("a/b/p.ini", "[A]\r\nK=old\r\n");
  const CachedProfile profile(dir.file("a/b/p.ini"));
  wait_until_trusted(profile);
  {
    const CachedProfile::Batch batch(profile);
    EXPECT_EQ(value_of(profile, "A", "K"), "old");
  }
  ASSERT_TRUE(profile.watched());
  const std::size_t readings = profile.readings();
  dir.write("a/b/other.ini", "[A]\r\nK=other\r\n");
  EXPECT_EQ(value_of(profile, "A", "K"), "old");
  EXPECT_EQ(profile.readings(), readings) << "another file of the folder is no change";
  std::filesystem::rename(dir.file("a"), dir.file("moved"));
  LookupResult result = LookupResult::kFound;
  EXPECT_EQ(value_of(profile, "A", "K", &result), "untouched");
  EXPECT_EQ(result, LookupResult::kCannotRead);
}

// The lookups of a batch share one check: an edit made before the batch is
// seen by all of them, one made during it only by the next batch.
TEST(CachedProfile, ABatchChecksTheFileOnce) {
  for (const bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "through a link" : "watched");
    testing::TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory_symlink("sub", dir.file("link"));
    const std::string path = dir.write("sub/p.ini", "[A]\r\nK=old\r\nL=1\r\n");
    const CachedProfile profile(dir.file(through_link ? "link/p.ini" : "sub/p.ini"));
    wait_until_trusted(profile);
    {
      const CachedProfile::Batch batch(profile);
      EXPECT_EQ(value_of(profile, "A", "K"), "old");
    }
    EXPECT_EQ(profile.watched(), !through_link);
    testing::write_file(path, "[A]\r\nK=new\r\nL=2\r\n");
    {
      const CachedProfile::Batch batch(profile);
      const std::size_t checks = profile.checks();
      EXPECT_EQ(value_of(profile, "A", "K"), "new");
      testing::write_file(path, "[A]\r\nK=late\r\nL=3\r\n");
      EXPECT_EQ(value_of(profile, "A", "L"), "2");
      EXPECT_EQ(value_of(profile, "A", "K"), "new");
      EXPECT_EQ(profile.checks(), checks + 1);
    }
    {
      const CachedProfile::Batch next(profile);
      EXPECT_EQ(value_of(profile, "A", "L"), "3");
    }
    // Read again with the watch set before it, a reading is trusted at once,
    // however soon after the file's change: the next batch reads nothing.
    if (!through_link) {
      const std::size_t readings = profile.readings();
      const CachedProfile::Batch again(profile);
      EXPECT_EQ(value_of(profile, "A", "L"), "3");
      EXPECT_EQ(profile.readings(), readings);
      EXPECT_TRUE(profile.watched());
    }
  }
}

// Written twice within one tick of the file system's clock, a file may keep
// its times and its size: only the reading's own time can tell that the
// second write may have come after it.
TEST(CachedProfile, AReadingWithinTheClocksGrainOfTheLastChangeIsRacy) {
  timespec tick{};
  ASSERT_EQ(clock_getres(CLOCK_REALTIME_COARSE, &tick), 0);
  ASSERT_LT(tick.tv_sec, 1) << "the tests below assume a tick under a second";
  const auto stamp = [](timespec modified, timespec changed) {
    CachedProfile::Stamp s;
    s.modified = modified;
    s.changed = changed;
    return s;
  };
  const timespec fine{1000, 123'456'789};
  const timespec fine_later{1000, 123'456'999};
  const struct {
    const char* name;
    CachedProfile::Stamp stamp;
    timespec read_at;
    bool racy;
  } cases[] = {
      {"a second after a change", stamp(fine, fine), {1001, 123'456'789}, false},
      {"a microsecond after it", stamp(fine, fine), {1000, 123'457'789}, true},
      {"before it (a time in the future)", stamp(fine, fine), {999, 0}, true},
      {"soon after a change of the change time alone", stamp({10, 1}, fine), fine_later, true},
      {"1.5 s after whole-second times", stamp({1000, 0}, {1000, 0}), {1001, 500'000'000}, true},
      {"3 s after whole-second times", stamp({1000, 0}, {1000, 0}), {1003, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(racily_clean(c.stamp, c.read_at), c.racy);
  }
}

// Above the index's limit (the file, or what its index would take) the
// lookups stream through the file as get_profile_string does, never read
// whole; so do lookups of names too long for the index's block.
TEST(CachedProfile, WhatIsTooLargeForTheIndexIsStreamed) {
  testing::TempDir dir;
  std::string many;
  for (int i = 0; i < 40; ++i) many += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  const std::string long_name(70'000, 's');
  const struct {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string section;
    std::string key;
    std::string value;
  } cases[] = {
      {"a file above the limit", "[A]\nK=" + std::string(300, 'v') + "\n", 256, "A", "K",
       std::string(63, 'v')},
      {"an index above its budget", "[A]\n" + many, 512, "A", "K39", "39"},
      {"a name longer than the block", "[" + long_name + "]\nK=long\n[A]\nK=1\n",
       CachedProfile::kIndexLimit, long_name, "K", "long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("p.ini", c.text);
    const CachedProfile profile(path, c.limit);
    EXPECT_EQ(value_of(profile, c.section.c_str(), c.key.c_str()), c.value);
    char buffer[64];
    EXPECT_EQ(
        profile.get_string(c.section.c_str(), "MISSING", buffer, sizeof buffer),
        get_profile_string(path.c_str(), c.section.c_str(), "MISSING", buffer, sizeof buffer));
    EXPECT_EQ(profile.readings(), 0U);
  }
}

// After the batches, the watch is taken off (the end of a run would wait
// for it otherwise); the lookups see every change all the same, and the
// next batch watches again.
TEST(CachedProfile, TheWatchComesOffAfterTheBatches) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  const std::string path = dir.write("sub/p.ini", "[A]\r\nK=old\r\n");
  const CachedProfile profile(path);
  wait_until_trusted(profile);
  {
    const CachedProfile::Batch batch(profile);
    EXPECT_EQ(value_of(profile, "A", "K"), "old");
  }
  ASSERT_TRUE(profile.watched());
  profile.end_batches();
  EXPECT_FALSE(profile.watched());
  testing::write_file(path, "[A]\r\nK=new\r\n");
  EXPECT_EQ(value_of(profile, "A", "K"), "new");
  wait_until_trusted(profile);
  {
    const CachedProfile::Batch batch(profile);
    EXPECT_EQ(value_of(profile, "A", "K"), "new");
  }
  EXPECT_TRUE(profile.watched());
  testing::write_file(path, "[A]\r\nK=next\r\n");
  const CachedProfile::Batch batch(profile);
  EXPECT_EQ(value_of(profile, "A", "K"), "next");
}

// A file within the limit whose index would pass its budget is judged once
// for each state of the file, not read and indexed again at every lookup.
TEST(CachedProfile, AnIndexOverItsBudgetIsJudgedOncePerChange) {
  testing::TempDir dir;
  std::string many;
  for (int i = 0; i < 40; ++i) many += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  for (const bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "through a link" : "watched");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory_symlink("sub", dir.file("link"));
    const std::string path = dir.write("sub/p.ini", "[A]\n" + many);
    const CachedProfile profile(dir.file(through_link ? "link/p.ini" : "sub/p.ini"), 512);
    // Until a scan stands clear of the file's last change.
    for (std::size_t before = ~std::size_t{0}; before != profile.scans();) {
      before = profile.scans();
      EXPECT_EQ(value_of(profile, "A", "K39"), "39");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::size_t scans = profile.scans();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(value_of(profile, "A", "K7"), "7");
    EXPECT_EQ(profile.scans(), scans);
    EXPECT_EQ(profile.readings(), 0U);
    testing::write_file(path, "[A]\n" + many + "K40=40\n");
    EXPECT_EQ(value_of(profile, "A", "K40"), "40");
    EXPECT_EQ(profile.scans(), scans + 1);
    std::filesystem::remove_all(dir.file("sub"));
    std::filesystem::remove(dir.file("link"));
  }
}

}  // namespace
}  // namespace vorlix::profile
