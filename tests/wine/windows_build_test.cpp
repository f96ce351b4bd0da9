// What the Windows build makes, read on Linux and run under wine: its
// programs need no DLL beyond Windows' own, and a program stamped by the
// build's vorlix-stamp passes the check as built, stripped, and runs. The
// zip, unpacked: every program starts and answers as the Linux one does,
// and libvorlix-1.dll exports the header's calls alone, to a program that
// links it through the import library beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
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

// The build's zip, unpacked into a folder of the test's own: the folder
// vorlix-VERSION-win64 as a sysop finds it.
class UnpackedZip {
 public:
  UnpackedZip() {
    const std::string zip = wine::windows_build() + "/vorlix-" VORLIX_VERSION_TEXT "-win64.zip";
    const ProcessResult r = run_program(dir_.path(), VORLIX_CMAKE, {"-E", "tar", "xf", zip});
    EXPECT_EQ(r.exit_code, 0) << zip << ": " << r.err;
  }
  [[nodiscard]] std::string folder() const {
    return (dir_.path() / ("vorlix-" VORLIX_VERSION_TEXT "-win64")).string();
  }
  [[nodiscard]] std::string file(const std::string& name) const { return folder() + "/" + name; }

 private:
  TempDir dir_;
};

ProcessResult run_under_wine(const std::string& folder, const std::string& exe,
                             const std::vector<std::string>& args) {
  ProcessOptions o = wine::program_options(exe, args);
  o.cwd = folder;
  o.capture_err = true;
  return run_process(o);
}

// The tools write their text through the C library, which ends a line with
// CR LF on Windows; the words are the Linux tools' own.
std::string without_cr_before_lf(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  return text;
}

TEST(WindowsZip, EveryProgramStartsAndTellsItsVersionAsOnLinux) {
  const UnpackedZip zip;
  for (const std::string name :
       {"vorlix", "vorlix-check", "vorlix-profile", "vorlix-ansi", "vorlix-preview"}) {
    SCOPED_TRACE(name);
    const ProcessResult linux_run = run_program(".", program_path(name), {"--version"});
    ASSERT_EQ(linux_run.exit_code, 0) << linux_run.err;
    const ProcessResult r = run_under_wine(zip.folder(), zip.file(name + ".exe"), {"--version"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(without_cr_before_lf(r.out), linux_run.out);
  }
}

// Stamped after its link, stripped into the zip: the door's own check
// passes.
TEST(WindowsZip, TheDoorIsStamped) {
  const UnpackedZip zip;
  EXPECT_EQ(check_program_file(zip.file("vorlix.exe")), Integrity::intact);
}

// A byte of the door's read-only data changed (in the words of an end by a
// console event, which nothing reads before the check): the door refuses to run, even for its help,
// with the Linux door's message and exit code.
TEST(WindowsZip, AChangedDoorIsRefusedAsOnLinux) {
  const UnpackedZip zip;
  std::string bytes = read_file(zip.file("vorlix.exe"));
  const std::size_t words = bytes.find("ended by signal ");
  ASSERT_NE(words, std::string::npos);
  bytes[words] = static_cast<char>(bytes[words] ^ 0x01);
  write_file(zip.file("vorlix.exe"), bytes);
  ASSERT_EQ(check_program_file(zip.file("vorlix.exe")), Integrity::altered);

  const ProcessResult r = run_under_wine(zip.folder(), zip.file("vorlix.exe"), {"/?"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out,
            "\n ■ εRRσR: PRσGRÆM ƒI£ε HÆS "
            "ßεε∩ CHÆ∩GεD ... \n");
}

TEST(WindowsZip, TheDoorShowsItsHelpOnAPipeAsOnLinux) {
  const UnpackedZip zip;
  const ProcessResult linux_run = run_program(".", program_path("vorlix"), {"/?"});
  ASSERT_EQ(linux_run.exit_code, 0);
  ASSERT_NE(linux_run.out.find("VORLIX  [OPTiONS]"), std::string::npos) << linux_run.out;
  const ProcessResult r = run_under_wine(zip.folder(), zip.file("vorlix.exe"), {"/?"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, linux_run.out);
}

// The calls the header declares ("VORLIX_API type vorlix_name(").
std::set<std::string> calls_of_the_header() {
  std::ifstream header(VORLIX_SOURCE_DIR "/include/vorlix/vorlix.h");
  std::stringstream text;
  text << header.rdbuf();
  const std::string all = text.str();
  const std::regex declaration(R"(\nVORLIX_API [^(;]*\b(vorlix_[a-z0-9_]+)\()");
  std::set<std::string> calls;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), declaration);
       it != std::sregex_iterator(); ++it)
    calls.insert((*it)[1].str());
  return calls;
}

// The names a DLL exports, as objdump lists them.
std::set<std::string> exported_names(const std::string& dll) {
  const ProcessResult r = run_program(".", VORLIX_MINGW_OBJDUMP, {"-p", dll});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::set<std::string> names;
  const std::size_t table = r.out.find("[Ordinal/Name Pointer] Table");
  if (table == std::string::npos) return names;
  std::istringstream lines(r.out.substr(r.out.find('\n', table) + 1));
  for (std::string line; std::getline(lines, line) && line.find(']') != std::string::npos;)
    names.insert(line.substr(line.find(']') + 2));
  return names;
}

TEST(WindowsZip, TheLibraryExportsTheCallsOfTheHeaderAlone) {
  const UnpackedZip zip;
  const std::set<std::string> calls = calls_of_the_header();
  ASSERT_GE(calls.size(), 10U);
  EXPECT_EQ(exported_names(zip.file("libvorlix-1.dll")), calls);
}

TEST(WindowsZip, AProgramLinksTheLibraryThroughItsImportLibraryAndCallsIt) {
  const UnpackedZip zip;
  write_file(zip.file("uses_vorlix.c"),
             "#include <stdio.h>\n"
             "#include <string.h>\n"
             "#include <vorlix/vorlix.h>\n"
             "int main(void) {\n"
             "  const char* version = vorlix_version();\n"
             "  fputs(version, stdout);\n"
             "  return strcmp(version, VORLIX_VERSION_STRING) == 0 ? 0 : 1;\n"
             "}\n");
  const ProcessResult cc =
      run_program(zip.folder(), VORLIX_MINGW_CC,
                  {"-std=c11", "-Wall", "-Wextra", "-Werror", "-Iinclude", "uses_vorlix.c", "-Llib",
                   "-lvorlix", "-o", "uses_vorlix.exe"});
  ASSERT_EQ(cc.exit_code, 0) << cc.err;
  EXPECT_EQ(imported_dlls(zip.file("uses_vorlix.exe")).count("libvorlix-1.dll"), 1U);

  const ProcessResult r = run_under_wine(zip.folder(), zip.file("uses_vorlix.exe"), {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, VORLIX_VERSION_TEXT);
}

}  // namespace
}  // namespace vorlix::testing
