// The call plan on its own: what it reads and in which order, what the
// command line makes of the rest, and AUTO's choice from the environment
// on either kind of system.

#include "rules/call_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorlix::rules {
namespace {

// A configuration in memory that notes every key asked of it.
class RecordingConfiguration final : public profile::ProfileSource {
 public:
  explicit RecordingConfiguration(std::map<std::pair<std::string, std::string>, std::string> values)
      : values_(std::move(values)) {}

  profile::LookupResult get_string(const char* section, const char* key, char* value,
                                   std::int16_t size) const override {
    asked.push_back(std::string(section) + " " + key);
    const auto found = values_.find({section, key});
    if (found == values_.end()) {
      value[0] = '\0';
      return profile::LookupResult::kNotFound;
    }
    const std::size_t n = std::min(found->second.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(value, found->second.data(), n);
    value[n] = '\0';
    return profile::LookupResult::kFound;
  }

  mutable std::vector<std::string> asked;

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

// An environment whose door files are read nowhere: each name as written
// gives the same lines, and is noted.
struct FakeSystem {
  std::vector<std::string> door_files_read;
  CallLines lines;
  Environment environment() {
    Environment e;
    e.door_file = [this](const std::string& written) {
      door_files_read.push_back(written);
      return DoorFile{written, written, lines};
    };
    return e;
  }
};

CommandLine command(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"vorlix"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

CallLines dorinfo(std::string port, std::string graphics) {
  CallLines lines;
  lines.port = std::move(port);
  lines.graphics = std::move(graphics);
  lines.readable = true;
  lines.lines_read = 10;
  return lines;
}

TEST(CallPlan, ReadsMainInOrderThenTheDoorFileThenPorts) {
  const RecordingConfiguration config({{{"MAIN", "STRINGANZ"}, "2"},
                                       {{"MAIN", "DOORINFO"}, "DORINFO1.DEF"},
                                       {{"MAIN", "STARTCLS"}, "Y"},
                                       {{"PORTS", "COM1"}, "/dev/ttyUSB0"}});
  FakeSystem system;
  system.lines = dorinfo("COM1", "1");
  const CallPlan plan = plan_call(command({}), config, system.environment());
  EXPECT_EQ(config.asked,
            (std::vector<std::string>{"MAIN STRINGANZ", "MAIN DOORINFO", "MAIN FILETOCHECK",
                                      "MAIN STARTCLS", "MAIN CHARSET", "PORTS COM1"}));
  EXPECT_EQ(system.door_files_read, std::vector<std::string>{"DORINFO1.DEF"});
  EXPECT_EQ(plan.action, CallAction::call);
  EXPECT_EQ(plan.missing, nullptr);
  EXPECT_EQ(plan.string_count(), 2);
  EXPECT_TRUE(plan.clears_at_start);
  EXPECT_TRUE(plan.graphics_accepted);
  ASSERT_TRUE(plan.line && plan.line->target);
  EXPECT_EQ(plan.line->target->path, "/dev/ttyUSB0");
  EXPECT_FALSE(plan.charset.utf8);
}

TEST(CallPlan, TheCommandLineDecidesWhatIsRead) {
  struct Case {
    const char* what;
    std::vector<const char*> args;
    std::map<std::pair<std::string, std::string>, std::string> config;
    CallAction action;
    std::vector<std::string> door_files;  // read, as written
    bool line;                            // a line is named
    const char* missing;                  // the first required value not found, or null
  };
  const std::map<std::pair<std::string, std::string>, std::string> full = {
      {{"MAIN", "STRINGANZ"}, "1"}, {{"MAIN", "DOORINFO"}, "DORINFO1.DEF"}};
  const Case cases[] = {
      {"a call", {}, full, CallAction::call, {"DORINFO1.DEF"}, true, nullptr},
      {"-D beats DOORINFO",
       {"-D", "node1/door.sys"},
       full,
       CallAction::call,
       {"node1/door.sys"},
       true,
       nullptr},
      {"-D where DOORINFO is absent",
       {"--dropfile=node1/DORINFO1.DEF"},
       {{{"MAIN", "STRINGANZ"}, "1"}},
       CallAction::call,
       {"node1/DORINFO1.DEF"},
       true,
       nullptr},
      {"no DOORINFO and no -D",
       {},
       {{{"MAIN", "STRINGANZ"}, "1"}},
       CallAction::call,
       {},
       false,
       "DOORINFO"},
      {"no STRINGANZ: the line is still named",
       {},
       {{{"MAIN", "DOORINFO"}, "DORINFO1.DEF"}},
       CallAction::call,
       {"DORINFO1.DEF"},
       true,
       "STRINGANZ"},
      {"/?", {"/?"}, full, CallAction::help, {}, false, nullptr},
      {"--help beats --version",
       {"--version", "--help"},
       full,
       CallAction::help,
       {},
       false,
       nullptr},
      {"--version", {"--version", "/L"}, full, CallAction::version, {}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingConfiguration config(c.config);
    FakeSystem system;
    system.lines = dorinfo("COM0", "1");
    const CallPlan plan = plan_call(command(c.args), config, system.environment());
    EXPECT_EQ(plan.action, c.action);
    EXPECT_EQ(system.door_files_read, c.door_files);
    EXPECT_EQ(plan.line.has_value(), c.line);
    EXPECT_EQ(plan.missing != nullptr ? std::string(plan.missing->name) : "",
              c.missing != nullptr ? c.missing : "");
    if (c.action != CallAction::call) {
      EXPECT_TRUE(config.asked.empty()) << "nothing is read";
    }
  }
}

TEST(CallPlan, AutoTakesTheCodePageWhereTheSystemHasOneElseTheLocale) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> variables;
    std::optional<unsigned> code_page;
    bool on_standard_output;
    bool utf8;
    const char* variable;  // what decided, of the locale variables
  };
  const Case cases[] = {
      {"LANG", {{"LANG", "en_US.UTF-8"}}, {}, true, true, "LANG"},
      {"LC_CTYPE before LANG", {{"LC_CTYPE", "C.utf8"}, {"LANG", "C"}}, {}, true, true, "LC_CTYPE"},
      {"LC_ALL before both",
       {{"LC_ALL", "de_DE@euro"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
       {},
       true,
       false,
       "LC_ALL"},
      {"an empty LC_ALL passed over", {{"LC_ALL", ""}, {"LANG", "UTF-8"}}, {}, true, true, "LANG"},
      {"no locale", {}, {}, true, false, nullptr},
      {"not on standard output", {{"LANG", "C.UTF-8"}}, {}, false, false, "LANG"},
      {"code page 65001", {{"LANG", "C"}}, 65001U, true, true, nullptr},
      {"code page 437 whatever the locale", {{"LANG", "C.UTF-8"}}, 437U, true, false, nullptr},
      {"code page 65001 not on standard output", {}, 65001U, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment environment;
    environment.variable = [&c](const char* name) -> const char* {
      const auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    environment.output_code_page = c.code_page;
    const CharsetPlan plan =
        decide_charset(CharsetSetting::automatic, c.on_standard_output, environment);
    EXPECT_EQ(plan.utf8, c.utf8);
    EXPECT_EQ(plan.variable != nullptr ? std::string(plan.variable) : "",
              c.variable != nullptr ? c.variable : "");
    EXPECT_EQ(plan.code_page, c.code_page);
  }
  // Only AUTO asks the environment.
  Environment utf8_locale;
  utf8_locale.variable = [](const char*) { return "C.UTF-8"; };
  EXPECT_FALSE(decide_charset(CharsetSetting::cp437, true, utf8_locale).utf8);
  EXPECT_TRUE(decide_charset(CharsetSetting::utf8, false, {}).utf8);
}

TEST(CallPlan, TheOptionBeatsCharsetAndAutoFollowsOnlyStandardOutput) {
  FakeSystem system;
  system.lines = dorinfo("COM2", "1");
  Environment environment = system.environment();
  environment.variable = [](const char*) { return "C.UTF-8"; };
  const auto plan_for = [&](std::vector<const char*> args, const char* com2) {
    const RecordingConfiguration config({{{"MAIN", "STRINGANZ"}, "1"},
                                         {{"MAIN", "DOORINFO"}, "D"},
                                         {{"MAIN", "CHARSET"}, "AUTO"},
                                         {{"PORTS", "COM2"}, com2}});
    return plan_call(command(args), config, environment).charset;
  };
  EXPECT_TRUE(plan_for({}, "STDIO").utf8);
  EXPECT_FALSE(plan_for({}, "/dev/ttyS1").utf8) << "a device brings no locale along";
  const CharsetPlan option = plan_for({"--charset", "cp437"}, "STDIO");
  EXPECT_FALSE(option.utf8);
  EXPECT_TRUE(option.from_option);
}

}  // namespace
}  // namespace vorlix::rules
