// What the Windows build makes, read on Linux and run under wine: its
// programs need no DLL beyond Windows' own, and a program stamped by the
// build's vorlix-stamp passes the check as built, stripped, and runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "integrity/integrity.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace vorlix::testing {
namespace {

using integrity::check_program_file;
using integrity::Integrity;

// The DLLs a program imports, as objdump lists them (names in lower case).
std::set<std::string> imported_dlls(const std::string& exe) {
  const ProcessResult r = run_program(".", VORLIX_MINGW_OBJDUMP, {"-p", exe});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::set<std::string> dlls;
  const std::string key = "DLL Name: ";
  for (std::size_t at = r.out.find(key); at != std::string::npos; at = r.out.find(key, at)) {
    at += key.size();
    std::string name = r.out.substr(at, r.out.find('\n', at) - at);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dlls.insert(name);
  }
  return dlls;
}

TEST(WindowsBuild, EveryProgramImportsOnlyWindowsOwnDlls) {
  // The run-times that mingw-w64 would otherwise ship beside a program.
  const std::set<std::string> bundled = {"libstdc++-6.dll", "libgcc_s_seh-1.dll",
                                         "libwinpthread-1.dll", "libssp-0.dll", "zlib1.dll"};
  int programs = 0;
  for (const std::string folder : {"", "/tests"}) {
    for (const auto& entry : std::filesystem::directory_iterator(wine::windows_build() + folder)) {
      if (entry.path().extension() != ".exe" && entry.path().extension() != ".dll") continue;
      SCOPED_TRACE(entry.path().string());
      ++programs;
      const std::set<std::string> dlls = imported_dlls(entry.path());
      EXPECT_FALSE(dlls.empty());
      for (const std::string& dll : dlls) EXPECT_EQ(bundled.count(dll), 0U) << dll;
    }
  }
  EXPECT_GE(programs, 3);
}

TEST(WindowsBuild, AStampedProgramPassesAsBuiltAndStrippedAndRuns) {
  const std::string built = wine::windows_program("stamped_sample");
  EXPECT_EQ(check_program_file(built), Integrity::intact);
  TempDir dir;
  const std::string stripped = dir.file("stamped_sample.exe");
  std::filesystem::copy_file(built, stripped);
  const ProcessResult strip = run_program(dir.path(), VORLIX_MINGW_STRIP, {stripped});
  ASSERT_EQ(strip.exit_code, 0) << strip.err;
  EXPECT_EQ(check_program_file(stripped), Integrity::intact);

  ProcessOptions o = wine::program_options(stripped, {});
  o.cwd = dir.path();
  o.capture_err = true;
  const ProcessResult run = run_process(o);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("stamped sample")) << run.out;
}

}  // namespace
}  // namespace vorlix::testing
