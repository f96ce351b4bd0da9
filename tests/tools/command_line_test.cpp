// One command-line convention for the five programs, each run as built from
// a folder of its own:
//   --help     the usage on standard output, nothing on standard error, exit 0;
//   --version  "NAME (Vorlix) X.Y.Z" on standard output, exit 0;
//   either to a standard output that takes nothing (/dev/full): exit 74
//              (EX_IOERR), never 0;
//   a wrong command line: nothing on standard output; on standard error a
//              line "NAME: what is wrong" (where the program tells it) and
//              the synopsis, the first lines of --help; exit 64 (EX_USAGE).
// The door keeps its own help screen (for /? as for --help), and it has no
// wrong command line: a door ignores the arguments it does not know, since
// BBS hosts pass node numbers and paths of their own. Its rows hold such
// arguments, which must never end it as a usage error.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "os/posix/common/open_fd.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::testing {
namespace {

struct Program {
  const char* name;
  const char* help_begins;
  std::size_t synopsis_lines;  // 0 for the door: no wrong command line
  std::vector<std::vector<std::string>> wrong;
};

const Program kPrograms[] = {
    {"vorlix", "\n\n            Vorlix V1.2 ", 0, {{"--frobnicate"}, {"7", "/bbs/node7"}}},
    {"vorlix-check", "usage: vorlix-check ", 1, {{"--frobnicate"}, {"a.CTL", "b.CTL"}}},
    {"vorlix-profile", "usage: vorlix-profile ", 6, {{}, {"--frobnicate"}, {"get", "p.ini"}}},
    {"vorlix-ansi", "usage: vorlix-ansi ", 3, {{}, {"--frobnicate"}, {"render"}}},
    {"vorlix-preview", "usage: vorlix-preview ", 1, {{}, {"--frobnicate"}, {"--gif"}}},
};

// The program's name in the tests' names and failures.
void PrintTo(const Program& program, std::ostream* os) {
  *os << program.name;
}

ProcessResult run(const Program& program, const std::vector<std::string>& args) {
  const TempDir dir;
  return run_program(dir.path().string(), program_path(program.name), args);
}

std::string shown(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const std::string& a : args) text += " '" + a + "'";
  return text;
}

// The first n lines of text, each with its line feed.
std::string first_lines(const std::string& text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < n && end != std::string::npos; ++i) {
    end = text.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return end == std::string::npos ? text : text.substr(0, end);
}

class CommandLine : public ::testing::TestWithParam<Program> {};

TEST_P(CommandLine, HelpGoesToStandardOutput) {
  const ProcessResult r = run(GetParam(), {"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(GetParam().help_begins)) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_P(CommandLine, VersionIsOneLineWithTheProjectsName) {
  const ProcessResult r = run(GetParam(), {"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(GetParam().name) + " (Vorlix) " VORLIX_VERSION "\n");
  EXPECT_EQ(r.err, "");
}

TEST_P(CommandLine, HelpAndVersionThatCannotBeWrittenFailWith74) {
  const UniqueFd full = open_fd("/dev/full", O_WRONLY);
  ASSERT_TRUE(full);
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const TempDir dir;
    ProcessOptions options;
    options.program = program_path(GetParam().name);
    options.args = {option};
    options.cwd = dir.path().string();
    options.stdout_fd = full.get();
    options.capture_err = true;
    const ProcessResult r = run_process(options);
    EXPECT_EQ(r.exit_code, 74) << r.err;
  }
}

TEST_P(CommandLine, AWrongCommandLineGivesTheSynopsisOnStandardErrorAndStatus64) {
  const Program& program = GetParam();
  const std::string synopsis = first_lines(run(program, {"--help"}).out, program.synopsis_lines);
  for (const std::vector<std::string>& args : program.wrong) {
    SCOPED_TRACE(shown(args));
    const ProcessResult r = run(program, args);
    if (program.synopsis_lines == 0) {
      EXPECT_NE(r.exit_code, 64) << "the door takes arguments it does not know";
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
    std::string usage = r.err;
    if (const std::string told = std::string(program.name) + ": "; usage.starts_with(told))
      usage.erase(0, usage.find('\n') + 1);  // the line saying what is wrong
    EXPECT_EQ(usage, synopsis) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& test) {
                           std::string name = test.param.name;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace vorlix::testing
