// The stamp of an ELF program read both ways the check reads it: from the
// file's mapping (check_program_file) and through reads alone (a program
// file in memory that maps nothing). This test's own program, copied and
// stamped, is the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "integrity/elf_image.h"
#include "integrity/integrity.h"
#include "integrity/program_file.h"
#include "support/temp_dir.h"

namespace vorlix::integrity {
namespace {

// Bytes in memory, read through read_at only.
class BytesFile final : public ProgramFile {
 public:
  explicit BytesFile(const std::string& bytes) : bytes_(bytes) {}
  [[nodiscard]] std::uint64_t size() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, std::span<unsigned char> out) const override {
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  const std::string& bytes_;
};

// The field e_shoff of the ELF header, which the image takes as zero.
constexpr std::size_t kSectionHeadersAt = sizeof(void*) == 8 ? 40 : 32;

TEST(ElfStamp, MappedAndReadTheImageGivesOneVerdict) {
  testing::TempDir dir;
  const std::string path = dir.write("program", testing::read_file(own_program_file()));
  ASSERT_TRUE(stamp_program_file(path));
  std::string bytes = testing::read_file(path);
  const auto both = [&] {
    testing::write_file(path, bytes);
    const Integrity mapped = check_program_file(path);
    EXPECT_EQ(check_elf_program(BytesFile(bytes)), mapped);
    return mapped;
  };
  EXPECT_EQ(both(), Integrity::intact);
  ElfStamp stamp;
  ASSERT_EQ(locate_elf_stamp(BytesFile(bytes), stamp), Integrity::intact);

  // A field of the header that the image leaves out, then a byte of the
  // code in the middle of the file.
  bytes[kSectionHeadersAt] = static_cast<char>(bytes[kSectionHeadersAt] ^ 0x40);
  EXPECT_EQ(both(), Integrity::intact);
  const std::size_t middle = bytes.size() / 2;
  bytes[middle] = static_cast<char>(bytes[middle] ^ 1);
  EXPECT_EQ(both(), Integrity::altered);
  // The stamp's own bytes count as zero: writing it again heals the file.
  ASSERT_TRUE(stamp_program_file(path));
  bytes = testing::read_file(path);
  EXPECT_EQ(both(), Integrity::intact);
}

}  // namespace
}  // namespace vorlix::integrity
