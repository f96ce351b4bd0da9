// The door's integrity check on the real program file: stripped the ways
// installers strip programs, the door still runs; a changed byte of what it
// loads is refused; bytes outside what is loaded do not count.

#include "integrity/integrity.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "e2e/installed_door.h"
#include "support/syslog_capture.h"

namespace vorlix::testing {
namespace {

const std::string kAltered = "\n ■ εRRσR: PRσGRÆM ƒI£ε HÆS ßεε∩ CHÆ∩GεD ... \n";
const std::string kHelpStart = "\n\n            Vorlix V1.2 ";

// Where a section's bytes lie in an ELF file; size 0 when it has none.
struct Section {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint64_t address = 0;
};

// The door's ELF layout is the build's own: 64-bit headers on amd64 and
// arm64, 32-bit ones on armhf.
using Ehdr = ElfW(Ehdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);

Section find_section(const std::string& file, std::string_view name) {
  Ehdr h{};
  if (file.size() < sizeof h) return {};
  std::memcpy(&h, file.data(), sizeof h);
  if (h.e_shoff == 0 || h.e_shstrndx >= h.e_shnum ||
      h.e_shoff + std::size_t{h.e_shnum} * sizeof(Shdr) > file.size())
    return {};
  const auto header = [&](std::size_t i) {
    Shdr s{};
    std::memcpy(&s, file.data() + h.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  const Shdr names = header(h.e_shstrndx);
  for (std::size_t i = 0; i < h.e_shnum; ++i) {
    const Shdr s = header(i);
    if (s.sh_name < names.sh_size && file.c_str() + names.sh_offset + s.sh_name == name)
      return {s.sh_offset, s.sh_type == SHT_NOBITS ? 0 : s.sh_size, s.sh_addr};
  }
  return {};
}

// A function the door never runs for "/?", so a changed byte in it cannot
// stop the run before the check does (the middle of .text may be the
// check's own code).
constexpr std::string_view kUnusedFunction = "_ZN6vorlix9presenter7DoorRun14present_stringEi";

// Where the middle of a function's code lies, as an offset into .text (the
// same in a stripped copy, whose .text is unchanged); npos without it.
std::size_t text_offset_of(const std::string& file, std::string_view symbol) {
  const Section text = find_section(file, ".text");
  const Section symbols = find_section(file, ".symtab");
  const Section names = find_section(file, ".strtab");
  for (std::size_t at = symbols.offset; at + sizeof(Sym) <= symbols.offset + symbols.size;
       at += sizeof(Sym)) {
    Sym sym{};
    std::memcpy(&sym, file.data() + at, sizeof sym);
    if (sym.st_name < names.size && file.c_str() + names.offset + sym.st_name == symbol)
      return sym.st_value - text.address + sym.st_size / 2;
  }
  return std::string::npos;
}

// Flips the byte at offset into .text.
void flip_text_byte(const std::string& path, std::size_t offset) {
  std::string bytes = read_file(path);
  const Section text = find_section(bytes, ".text");
  ASSERT_LT(offset, text.size) << "no " << kUnusedFunction << " in .text";
  bytes[text.offset + offset] ^= 0x01;
  write_file(path, bytes);
}

// Runs a tool to its end; its exit code.
int run_tool(const std::string& program, const std::vector<std::string>& args) {
  ProcessOptions o;
  o.program = program;
  o.args = args;
  return run_process(o).exit_code;
}

void flip_byte(const std::string& path, std::string_view section, std::size_t at_part = 2) {
  std::string bytes = read_file(path);
  const Section s = find_section(bytes, section);
  ASSERT_GT(s.size, 0U) << section;
  bytes[s.offset + s.size / at_part] ^= 0x01;
  write_file(path, bytes);
}

struct Stripping {
  std::string name;
  std::vector<std::vector<std::string>> commands;  // DOOR and DEBUG stand for the files
  bool symbols_gone;
};

// The ways programs get stripped: strip(1) and objcopy(1) as a user runs
// them, cmake --install --strip and CPack (plain strip), and dh_strip (the
// debug information moved out, .comment and .note removed, a debug link
// added).
std::vector<Stripping> strippings() {
  return {
      {"strip", {{VORLIX_STRIP, "DOOR"}}, true},
      {"strip --strip-debug", {{VORLIX_STRIP, "--strip-debug", "DOOR"}}, false},
      {"strip --strip-unneeded", {{VORLIX_STRIP, "--strip-unneeded", "DOOR"}}, true},
      {"objcopy --strip-debug", {{VORLIX_OBJCOPY, "--strip-debug", "DOOR"}}, false},
      {"as dh_strip does",
       {{VORLIX_OBJCOPY, "--only-keep-debug", "--compress-debug-sections", "DOOR", "DEBUG"},
        {VORLIX_STRIP, "--remove-section=.comment", "--remove-section=.note", "DOOR"},
        {VORLIX_OBJCOPY, "--add-gnu-debuglink=DEBUG", "DOOR"}},
       true},
  };
}

void strip_door(const InstalledDoor& door, const Stripping& how) {
  const std::string original = read_file(door.path());
  for (std::vector<std::string> command : how.commands) {
    for (auto& arg : command) {
      for (const std::string name : {"DOOR", "DEBUG"}) {
        if (const auto at = arg.find(name); at != std::string::npos)
          arg.replace(at, name.size(),
                      name == "DOOR" ? door.path() : door.dir().file("door.debug"));
      }
    }
    const std::string program = command.front();
    command.erase(command.begin());
    ASSERT_EQ(run_tool(program, command), 0) << how.name;
  }
  const std::string stripped = read_file(door.path());
  ASSERT_NE(stripped, original) << how.name << " changed nothing";
  if (how.symbols_gone) {
    ASSERT_EQ(find_section(original, ".symtab").size > 0, true) << "the built door has symbols";
    ASSERT_EQ(find_section(stripped, ".symtab").size, 0U) << how.name;
  }
}

TEST(DoorIntegrity, StrippedTheDoorStillRunsAndAChangedCodeByteIsRefused) {
  for (const Stripping& how : strippings()) {
    InstalledDoor door;
    const std::size_t unused_code = text_offset_of(read_file(door.path()), kUnusedFunction);
    strip_door(door, how);
    if (::testing::Test::HasFatalFailure()) return;
    const auto r = door.run({"/?"});
    EXPECT_EQ(r.exit_code, 0) << how.name;
    EXPECT_TRUE(r.out.starts_with(kHelpStart)) << how.name << ": " << r.out;

    flip_text_byte(door.path(), unused_code);
    const auto changed = door.run({"/?"});
    EXPECT_EQ(changed.exit_code, 1) << how.name;
    EXPECT_EQ(changed.out, kAltered) << how.name;
  }
}

// Flips the first byte of needle inside section.
void flip_byte_of(const std::string& path, std::string_view section, std::string_view needle) {
  std::string bytes = read_file(path);
  const Section s = find_section(bytes, section);
  ASSERT_GT(s.size, 0U) << section;
  const auto at = std::string_view(bytes).substr(s.offset, s.size).find(needle);
  ASSERT_NE(at, std::string_view::npos) << section << " holds no " << needle;
  bytes[s.offset + at] ^= 0x01;
  write_file(path, bytes);
}

TEST(DoorIntegrity, AChangedByteOfWhatIsLoadedIsRefused) {
  for (const std::string section : {".text", ".rodata", ".eh_frame", ".note.vorlix.stamp"}) {
    InstalledDoor door;
    if (section == ".text")
      flip_text_byte(door.path(), text_offset_of(read_file(door.path()), kUnusedFunction));
    else if (section == ".rodata")
      // A byte of the words that name a caller's line in the log, which
      // nothing reads before the check: the middle byte may lie in what the
      // refusal's own message is drawn with (the code page's table), and
      // change its words.
      flip_byte_of(door.path(), section, "standard output");
    else
      flip_byte(door.path(), section);
    const auto r = door.run({"/?"});
    EXPECT_EQ(r.exit_code, 1) << section;
    EXPECT_EQ(r.out, kAltered) << section;
  }
  // In .data, a byte that nothing reads before the check: any byte could be
  // a pointer that start-up code follows (the sanitizers' tables of
  // globals, for one). The log's name before the program names itself is
  // such a byte.
  InstalledDoor door;
  flip_byte_of(door.path(), ".data", std::string_view("vorlix\0\0", 8));
  const auto r = door.run({"/?"});
  EXPECT_EQ(r.exit_code, 1) << ".data";
  EXPECT_EQ(r.out, kAltered) << ".data";
}

// Only what the loader maps is covered: a changed comment section, or bytes
// appended after the image, change nothing that runs, and strip rewrites or
// drops such parts anyway.
TEST(DoorIntegrity, BytesThatAreNotLoadedDoNotCount) {
  InstalledDoor door;
  flip_byte(door.path(), ".comment");
  EXPECT_EQ(door.run({"/?"}).exit_code, 0) << "a changed .comment";
  write_file(door.path(), read_file(door.path()) + "appended");
  EXPECT_EQ(door.run({"/?"}).exit_code, 0) << "bytes appended";
}

TEST(DoorIntegrity, StrippingLeavesTheStampAsTheStampToolWritesIt) {
  const std::string stamp_tool = program_path("build-tools/vorlix-stamp");
  for (const Stripping& how : strippings()) {
    InstalledDoor door;
    strip_door(door, how);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string stripped = read_file(door.path());
    ASSERT_EQ(run_tool(stamp_tool, {door.path()}), 0) << how.name;
    EXPECT_EQ(read_file(door.path()), stripped) << how.name << ": the stamp came out different";
  }
  TempDir dir;
  EXPECT_EQ(run_tool(stamp_tool, {dir.write("text", "not a program")}), 1);
  std::filesystem::copy_file("/bin/true", dir.file("true"));
  const std::string other = read_file(dir.file("true"));
  EXPECT_EQ(run_tool(stamp_tool, {dir.file("true")}), 1) << "a program without the note";
  EXPECT_EQ(read_file(dir.file("true")), other);
}

// Whether this build runs under AddressSanitizer (clang tells it through
// __has_feature, gcc through __SANITIZE_ADDRESS__).
#if defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A door that runs as nobody: a copy of the built door in a folder everyone
// may enter, its mode given, with a configuration for a local run.
struct DoorOfRoot {
  explicit DoorOfRoot(mode_t mode) {
    door.write_config(InstalledDoor::config("STRINGANZ=0\r\nDOORINFO=DORINFO1.DEF\r\n", "", ""));
    door.write_door_file("COM0", "1");
    if (::chmod(door.dir().path().c_str(), 0755) != 0 || ::chmod(door.path().c_str(), mode) != 0)
      throw std::runtime_error("chmod");
  }
  // Runs it as nobody, its log line to the test.
  ProcessResult run_as_nobody(const std::vector<std::string>& args, SyslogCapture& log) const {
    ProcessOptions o = door.options(args);
    log.open_to_every_user();
    o.in_child = [namespace_with_log = log.in_child()] {
      return namespace_with_log() && become_nobody();
    };
    return run_process(o);
  }
  InstalledDoor door{"glow"};
};

std::string only_log_message(SyslogCapture& log) {
  const std::vector<std::string> lines = log.wait_for_lines_of("glow", 1);
  return lines.size() == 1 ? SyslogCapture::message_of(lines[0]) : "no line, or more than one";
}

// A door installed execute-only (0711) and run by another user cannot read
// its own file: it runs, and its log line says the check was not made. A
// changed door that can be read is refused all the same.
TEST(DoorIntegrity, ADoorThatCannotReadItsOwnFileRunsAndSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the door as another user";
  const std::string not_checked =
      "integrity not checked: the program file cannot be read (Permission denied)";
  const DoorOfRoot execute_only(0711);
  struct Case {
    std::vector<std::string> args;
    std::string out_start;
    std::string ending;
  };
  const Case cases[] = {
      {{"--version"}, "vorlix (Vorlix) ", "version shown"},
      {{"/?"}, kHelpStart, "help shown"},
      {{}, "", "complete"},
  };
  for (const Case& c : cases) {
    SyslogCapture log;
    const ProcessResult r = execute_only.run_as_nobody(c.args, log);
    const std::string shown = c.args.empty() ? "a local run" : c.args[0];
    EXPECT_EQ(r.exit_code, 0) << shown << ": " << r.out;
    EXPECT_TRUE(r.out.starts_with(c.out_start)) << shown << ": " << r.out;
    const std::string message = only_log_message(log);
    EXPECT_TRUE(message.starts_with(c.ending + "; exit 0; " + not_checked)) << message;
  }

  const DoorOfRoot changed(0755);
  flip_text_byte(changed.door.path(),
                 text_offset_of(read_file(changed.door.path()), kUnusedFunction));
  SyslogCapture log;
  const ProcessResult r = changed.run_as_nobody({"--version"}, log);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kAltered);
  EXPECT_TRUE(only_log_message(log).starts_with("program file changed; exit 1"));
}

// Without /proc the door cannot find its image: the same.
TEST(DoorIntegrity, ADoorWithoutProcRunsAndSaysSo) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' run-time needs /proc";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
  InstalledDoor door("glow");
  SyslogCapture log;
  ProcessOptions o = door.options({"--version"});
  o.in_child = [namespace_with_log = log.in_child()] {
    return namespace_with_log() && ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
  };
  const ProcessResult r = run_process(o);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(r.out.starts_with("vorlix (Vorlix) ")) << r.out;
  EXPECT_EQ(only_log_message(log),
            "version shown; exit 0; integrity not checked: the program file cannot be read (No "
            "such file or directory)");
}

TEST(DoorIntegrity, TheCheckTellsWhatIsWrong) {
  using integrity::Integrity;
  const std::string door = read_file(program_path("vorlix"));
  const Section note = find_section(door, ".note.vorlix.stamp");
  ASSERT_EQ(note.size, 12U + 8U + integrity::kStampSize);
  std::string unstamped = door;
  unstamped.replace(note.offset + 20, integrity::kStampSize, integrity::kStampSize, '\0');
  struct Case {
    std::string name;
    std::string bytes;
    Integrity expected;
  };
  const Case cases[] = {
      {"the door", door, Integrity::intact},
      {"its stamp emptied", unstamped, Integrity::unstamped},
      {"cut in half", door.substr(0, door.size() / 2), Integrity::altered},
      {"its first bytes", door.substr(0, 40), Integrity::altered},
      {"empty", "", Integrity::altered},
      {"a text", "[MAIN]\r\nSTRINGANZ=1\r\n", Integrity::altered},
  };
  TempDir dir;
  for (const auto& c : cases)
    EXPECT_EQ(integrity::check_program_file(dir.write("file", c.bytes)), c.expected) << c.name;
  EXPECT_EQ(integrity::check_program_file(dir.file("missing")), Integrity::unreadable);
}

}  // namespace
}  // namespace vorlix::testing
