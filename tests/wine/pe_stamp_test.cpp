// The integrity stamp of Windows programs, on real mingw-w64 programs: the
// build's stamp tool writes it into the .exe, the check (the same code the
// Windows door runs) accepts the stamped program, its copy and every form
// of strip, and refuses a changed byte of what the loader maps.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "integrity/integrity.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::testing {
namespace {

using integrity::check_program_file;
using integrity::Integrity;

const std::string kSamples = VORLIX_PE_SAMPLES;
const std::string kStampTool = std::string(VORLIX_BIN_DIR) + "/build-tools/vorlix-stamp";

std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// The file offset of the PE header, of the optional header, and of a
// section's header and bytes, read the plain way (the test's own reading).
struct PeLayout {
  std::size_t pe = 0;
  std::size_t optional = 0;
  std::size_t sections = 0;
  std::size_t section_count = 0;
};

PeLayout layout_of(const std::string& b) {
  PeLayout l;
  l.pe = le32(b, 0x3C);
  l.section_count = le16(b, l.pe + 6);
  l.optional = l.pe + 24;
  l.sections = l.optional + le16(b, l.pe + 20);
  return l;
}

struct SectionPlace {
  std::size_t header = 0;
  std::size_t data = 0;
  std::size_t size = 0;
};

// name as the section table holds it (eight bytes at most; longer ones are
// "/N" references into the symbol table's strings).
SectionPlace section(const std::string& b, std::string_view name) {
  const PeLayout l = layout_of(b);
  for (std::size_t i = 0; i < l.section_count; ++i) {
    const std::size_t h = l.sections + i * 40;
    if (std::string_view(b.data() + h, strnlen(b.data() + h, 8)) == name)
      return {h, le32(b, h + 20), le32(b, h + 16)};
  }
  ADD_FAILURE() << "no section " << name;
  return {};
}

class PeStamp : public ::testing::Test {
 protected:
  // A fresh copy of a sample program in the test's folder.
  std::string copy_of(const std::string& sample) const {
    const std::string path = dir_.file(sample);
    std::filesystem::copy_file(kSamples + "/" + sample, path);
    return path;
  }

  static ProcessResult stamp(const std::string& path) {
    return run_program(std::filesystem::path(path).parent_path(), kStampTool, {path});
  }

  std::string stamped_sample() const {
    const std::string path = copy_of("pe_sample.exe");
    const ProcessResult r = stamp(path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return path;
  }

  TempDir dir_;
};

TEST_F(PeStamp, StampedProgramAndItsCopyCheckOut) {
  const std::string path = copy_of("pe_sample.exe");
  EXPECT_EQ(check_program_file(path), Integrity::unstamped);
  ASSERT_EQ(stamp(path).exit_code, 0);
  EXPECT_EQ(check_program_file(path), Integrity::intact);
  const std::string bytes = read_file(path);
  EXPECT_EQ(bytes.substr(section(bytes, ".vlxstmp").data, 8), "VLXSTAMP");

  const std::string copy = dir_.file("copy.exe");
  std::filesystem::copy_file(path, copy);
  EXPECT_EQ(check_program_file(copy), Integrity::intact);
  // Stamping again renews the same stamp.
  ASSERT_EQ(stamp(path).exit_code, 0);
  EXPECT_EQ(read_file(path), bytes);
}

// strip drops the symbols and the debug sections and moves every section
// to a new file offset; the stamp stays valid, before or after stamping.
TEST_F(PeStamp, EveryFormOfStripKeepsTheStampValid) {
  for (const char* form : {"--strip-all", "--strip-debug", "--strip-unneeded"}) {
    SCOPED_TRACE(form);
    const std::string path = stamped_sample();
    const auto size = std::filesystem::file_size(path);
    const ProcessResult r = run_program(dir_.path(), VORLIX_MINGW_STRIP, {form, path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_LT(std::filesystem::file_size(path), size);
    EXPECT_EQ(check_program_file(path), Integrity::intact);
    ASSERT_EQ(stamp(path).exit_code, 0);
    EXPECT_EQ(check_program_file(path), Integrity::intact);
    std::filesystem::remove(path);
  }
}

TEST_F(PeStamp, AChangedByteOfTheImageFailsOthersDoNot) {
  const std::string clean = read_file(stamped_sample());
  const PeLayout l = layout_of(clean);
  const SectionPlace text = section(clean, ".text");
  const SectionPlace rdata = section(clean, ".rdata");
  const SectionPlace stamp_section = section(clean, ".vlxstmp");
  const std::size_t greeting = clean.find("a stamped program");
  ASSERT_NE(greeting, std::string::npos);
  struct Case {
    const char* what;
    std::size_t offset;
    Integrity expected;
  };
  const Case cases[] = {
      {"code", text.data + text.size / 2, Integrity::altered},
      {"read-only data", greeting, Integrity::altered},
      {"entry point", l.optional + 16, Integrity::altered},
      {"a section's address", text.header + 12, Integrity::altered},
      {"the file header's machine", l.pe + 4, Integrity::altered},
      {"the stamp's CRC", stamp_section.data + 8, Integrity::altered},
      {"the DOS stub", 0x40 + 2, Integrity::intact},
      {"the checksum", l.optional + 64, Integrity::intact},
      {"padding after .rdata", rdata.data + rdata.size - 1, Integrity::intact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = clean;
    bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 0x01);
    const std::string path = dir_.write("changed.exe", bytes);
    EXPECT_EQ(check_program_file(path), c.expected);
  }
  // Without the magic the program counts as never stamped.
  std::string bytes = clean;
  bytes[stamp_section.data] = 'X';
  EXPECT_EQ(check_program_file(dir_.write("changed.exe", bytes)), Integrity::unstamped);
}

TEST_F(PeStamp, DamagedHeadersAreAlteredAndStampingRefusesThem) {
  const std::string clean = read_file(stamped_sample());
  const PeLayout l = layout_of(clean);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string far_header = clean;
  far_header.replace(0x3C, 4, std::string("\xF0\xFF\xFF\x7F", 4));
  std::string no_sections = clean;
  no_sections.replace(l.pe + 6, 2, std::string(2, '\0'));
  std::string no_signature = clean;
  no_signature[l.pe] = 'X';
  std::string section_outside = clean;
  section_outside.replace(section(clean, ".text").header + 20, 4, std::string("\0\0\0\x70", 4));
  const Case cases[] = {
      {"cut inside the headers", clean.substr(0, l.sections + 20)},
      {"cut inside a section", clean.substr(0, section(clean, ".rdata").data + 4)},
      {"PE header beyond the file", far_header},
      {"no sections", no_sections},
      {"no PE signature", no_signature},
      {"a section's bytes beyond the file", section_outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.write("damaged.exe", c.bytes);
    EXPECT_EQ(check_program_file(path), Integrity::altered);
    const ProcessResult r = stamp(path);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("PE program with a stamp section"), std::string::npos) << r.err;
  }
}

TEST_F(PeStamp, AProgramWithoutTheSectionIsNotStamped) {
  const std::string path = copy_of("pe_unstamped.exe");
  const std::string before = read_file(path);
  EXPECT_EQ(check_program_file(path), Integrity::unstamped);
  const ProcessResult r = stamp(path);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace vorlix::testing
