// vorlix-check run as an operator runs it: the real program in a folder
// holding a configuration and a door information file, and the exact lines
// it prints.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/door_files.h"
#include "support/process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vorlix::testing {
namespace {

const std::string kLocalCall = door_file("COM0", "1");

// What vorlix-check says of a local call's picture.
const std::string kLocalPicture =
    "the presentation goes only to the door's standard output: the operator's screen, or the "
    "caller's own behind a host that runs doors on a pseudo-terminal";

// The UTF-8 warning's remedy for UTF-8 callers.
const std::string kCharsetRemedy =
    "the configuration's text must be code page 437 whatever CHARSET says (for callers whose "
    "terminals speak UTF-8, CHARSET=UTF-8 in [MAIN] sends it to them as UTF-8)";

// [MAIN] for the door file beside the configuration, and one string.
std::string config(const std::string& main_extra = "", const std::string& rest = "") {
  const StringSection hello{"10", "Hello", "1", "1", {{"FG_WHITE", "BG_BLACK"}}, "10"};
  return "[MAIN]\nSTRINGANZ=1\nDOORINFO=DORINFO1.DEF\n" + main_extra + hello.render(1, "\n") + rest;
}

// Strings shown at their positions, one section each: section n's header
// is on line 4 + 9 (n - 1), its STRING two lines below.
struct Shown {
  std::string text;
  int x = 1;
  int y = 1;
};
std::string shown_strings(const std::vector<Shown>& strings) {
  std::string text =
      "[MAIN]\nSTRINGANZ=" + std::to_string(strings.size()) + "\nDOORINFO=DORINFO1.DEF\n";
  for (std::size_t n = 1; n <= strings.size(); ++n) {
    const Shown& s = strings[n - 1];
    const StringSection section{
        "10", s.text, std::to_string(s.x), std::to_string(s.y), {{"FG_WHITE", "BG_BLUE"}}, "10"};
    text += section.render(static_cast<int>(n), "\n");
  }
  return text;
}

struct Case {
  const char* name;
  std::optional<std::string> config;    // vorlix.CTL; nothing: none there
  std::optional<std::string> doorinfo;  // DORINFO1.DEF; nothing: none there
  std::vector<std::string> expected;    // {DIR} stands for the folder
  int exit_code;
};

std::string replaced(std::string text, const std::string& dir) {
  for (auto at = text.find("{DIR}"); at != std::string::npos; at = text.find("{DIR}"))
    text.replace(at, 5, dir);
  return text;
}

// Runs vorlix-check with args in a folder holding the case's files.
ProcessResult run_check(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions o;
  o.program = program_path("vorlix-check");
  o.args = args;
  o.cwd = dir.path().string();
  o.capture_err = true;
  return run_process(o);
}

const std::string kLongString(85, 'x');

// One of each mistake that can stand together in one configuration. Those
// that exclude the others have rows of their own below: a required [MAIN]
// key missing (the door file is then not read, and without STRINGANZ no
// section counts as unused), and a door information file missing or short.
// clang-format off
const std::string kEveryMistake =
    "STRAY=1\n"                          // 1
    "[MAIN]\n"                           // 2
    "STRINGANZ=2\n"                      // 3
    "DOORINFO=DORINFO1.DEF\n"            // 4
    "FILETOCHECK=flags/*.FLG\n"          // 5
    "STARTCLS=yes\n"                     // 6
    "LOGFILE=door.log\n"                 // 7
    "[PORTS]\n"                          // 8
    "COM1=/dev/null\n"                   // 9
    "COM2=/nonexistent/ttyUSB0\n"        // 10
    "COM3=DORINFO1.DEF\n"                // 11
    "COM01=/dev/null\n"                  // 12
    "[STRING_1]\n"                       // 13
    "DELAY_COLORS=-100\n"                // 14
    "STRING=" + kLongString + "yz\n"     // 15
    "COLORS=3\n"                         // 16
    "XPOS=3O\n"                          // 17
    "YPOS=30\n"                          // 18
    "FGCOLOR_1=FG_LIGHTRD\n"             // 19
    "BGCOLOR_1=BG_BLACK\n"               // 20
    "FGCOLOR_2=BG_BLUE\n"                // 21
    "BGCOLOR_2=FG_RED\n"                 // 22
    "BGCOLOR_3=BG_BLACK\n"               // 23
    "FGCOLOR_4=FG_RED\n"                 // 24
    "DELAY_COLOURS=5\n"                  // 25
    "DELAY_STRINGS=200\n"                // 26
    "[STRING_1]\n"                       // 27
    "DELAY_STRINGS=100\n"                // 28
    "[STRING_2]\n"                       // 29
    "DELAY_COLORS=10\n"                  // 30
    "STRING=Hello\n"                     // 31
    "COLORS=1\n"                         // 32
    "YPOS=1\n"                           // 33
    "XPOS =1\n"                          // 34
    "FGCOLOR_1=FG_WHITE\n"               // 35
    "BGCOLOR_1=BG_BLACK\n"               // 36
    "DELAY_STRINGS=10\n"                 // 37
    "[STRING_3]\n"                       // 38
    " [MAIN]\n"                          // 39
    "[MIAN]\n"                           // 40
    "[STRING_4] \n"                      // 41
    "XPOS=1\n";                          // 42
// clang-format on

const Case kCases[] = {
    {"clean",
     config(),
     kLocalCall,
     {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
     0},
    {"every mistake",
     kEveryMistake,
     door_file("COM1", "2"),
     {
         "vorlix.CTL:1: warning: key \"STRAY\" stands before the first section; the door never "
         "reads it",
         "vorlix.CTL:5: warning: FILETOCHECK \"flags/*.FLG\" matches nothing now: the door would "
         "end the call if it started at this moment",
         "vorlix.CTL:6: warning: STARTCLS \"yes\" does not clear the screens: only a value "
         "beginning "
         "with a capital Y does",
         "vorlix.CTL:7: warning: key \"LOGFILE\" is never read in [MAIN]",
         "vorlix.CTL:10: error: COM2 maps to \"/nonexistent/ttyUSB0\", which does not exist",
         "vorlix.CTL:11: error: COM3 maps to \"DORINFO1.DEF\", which is not a character device (a "
         "regular file)",
         "vorlix.CTL:12: warning: key \"COM01\" is never read in [PORTS]; did you mean COM1?",
         "vorlix.CTL:13: error: FGCOLOR_3 is missing from [STRING_1] (COLORS is 3)",
         "vorlix.CTL:14: warning: DELAY_COLORS -100 is negative; the door waits 65436 ms",
         "vorlix.CTL:15: warning: STRING is 87 characters long; the door keeps the first 79 and "
         "drops "
         "\"xxxxxxyz\"",
         "vorlix.CTL:15: warning: STRING runs past column 80 (79 characters from column 3)",
         "vorlix.CTL:17: warning: XPOS \"3O\" is not a number; the door reads it as 3",
         "vorlix.CTL:18: warning: YPOS 30 is outside the screen (1 to 25)",
         "vorlix.CTL:19: warning: FGCOLOR_1 \"FG_LIGHTRD\" is not a display code; did you mean "
         "FG_LIGHTRED?",
         "vorlix.CTL:21: warning: FGCOLOR_2 \"BG_BLUE\" is a background code in a foreground key",
         "vorlix.CTL:22: warning: BGCOLOR_2 \"FG_RED\" is a foreground code in a background key",
         "vorlix.CTL:24: warning: key \"FGCOLOR_4\" is never read in [STRING_1]: COLORS is 3",
         "vorlix.CTL:25: warning: key \"DELAY_COLOURS\" is never read in [STRING_1]; did you mean "
         "DELAY_COLORS?",
         "vorlix.CTL:27: warning: section [STRING_1] is repeated (first at line 13); the door "
         "reads a "
         "key here only when the first lacks it",
         "vorlix.CTL:28: warning: key \"DELAY_STRINGS\" is given again in [STRING_1]; the door "
         "reads "
         "the one at line 26",
         "vorlix.CTL:29: error: XPOS is missing from [STRING_2]",
         "vorlix.CTL:34: warning: key \"XPOS \" is never read in [STRING_2] (blanks around \"=\" "
         "belong "
         "to the key); did you mean XPOS?",
         "vorlix.CTL:38: warning: section [STRING_3] is never shown: STRINGANZ is 2",
         "vorlix.CTL:39: warning: \" [MAIN]\" is not a section header: nothing may stand before "
         "\"[\"",
         "vorlix.CTL:40: warning: section [MIAN] is never read; did you mean [MAIN]?",
         "vorlix.CTL:41: warning: \"[STRING_4] \" is not a section header: nothing may stand after "
         "\"]\"; the lines below it belong to no section",
         "DORINFO1.DEF:10: error: graphics mode 2 is not 1 or 3; the door refuses the caller "
         "(hosts of another convention write 2 for an ANSI caller; such a host can hand the door "
         "a DOOR.SYS instead, named by DOORINFO or -D)",
         "vorlix.CTL: 5 errors, 22 warnings (relative paths taken from {DIR})",
     },
     1},
    {"no configuration",
     std::nullopt,
     kLocalCall,
     {"vorlix.CTL:0: error: cannot read the configuration: No such file or directory",
      "vorlix.CTL: 1 error, 0 warnings"},
     1},
    {"no [MAIN]",
     "[STRING_1]\nSTRING=x\n",
     std::nullopt,
     {"vorlix.CTL:0: error: no section [MAIN]",
      "vorlix.CTL:1: error: DELAY_COLORS is missing from [STRING_1]",
      "vorlix.CTL:1: error: COLORS is missing from [STRING_1]",
      "vorlix.CTL:1: error: XPOS is missing from [STRING_1]",
      "vorlix.CTL:1: error: YPOS is missing from [STRING_1]",
      "vorlix.CTL:1: error: DELAY_STRINGS is missing from [STRING_1]",
      "vorlix.CTL: 6 errors, 0 warnings"},
     1},
    {"required [MAIN] keys missing: the sections in a row are checked",
     "[main]\nfiletocheck=\n" + config().substr(config().find("[STRING_1]")) + "[STRING_3]\n",
     kLocalCall,
     {"vorlix.CTL:1: error: STRINGANZ is missing from [MAIN]",
      "vorlix.CTL:1: error: DOORINFO is missing from [MAIN]", "vorlix.CTL: 2 errors, 0 warnings"},
     1},
    {"missing sections and steps are one line a run",
     "[MAIN]\nSTRINGANZ=9\nDOORINFO=DORINFO1.DEF\n[STRING_1]\nDELAY_COLORS=1\nSTRING=x\nCOLORS=20\n"
     "XPOS=1\nYPOS=1\nDELAY_STRINGS=1\nFGCOLOR_1=FG_RED\nBGCOLOR_1=BG_BLACK\nFGCOLOR_2=FG_RED\n"
     "BGCOLOR_2=BG_BLACK\nFGCOLOR_4=FG_RED\n",
     kLocalCall,
     {"vorlix.CTL:2: error: no sections [STRING_2] to [STRING_9] (STRINGANZ is 9)",
      "vorlix.CTL:4: error: FGCOLOR_3 is missing from [STRING_1] (COLORS is 20)",
      "vorlix.CTL:4: error: FGCOLOR_5 to FGCOLOR_20 are missing from [STRING_1] (COLORS is 20)",
      "vorlix.CTL:4: error: BGCOLOR_3 to BGCOLOR_20 are missing from [STRING_1] (COLORS is 20)",
      "vorlix.CTL: 4 errors, 0 warnings (relative paths taken from {DIR})"},
     1},
    {"door information file missing",
     config(),
     std::nullopt,
     {"vorlix.CTL:3: error: cannot read the door information file \"DORINFO1.DEF\": No such file "
      "or "
      "directory",
      "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
     1},
    {"door information file written the DOS way",
     "[MAIN]\nSTRINGANZ=0\nDOORINFO=C:\\BBS\\DORINFO1.DEF\n",
     kLocalCall,
     {"vorlix.CTL:3: error: cannot read the door information file \"C:\\\\BBS\\\\DORINFO1.DEF\": "
      "No "
      "such file or directory (a backslash is no folder separator here)",
      "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
     1},
    {"door information file too short",
     config(),
     door_file("COM0", "1", 6),
     {"DORINFO1.DEF:0: error: the door information file has 6 lines; the door reads the graphics "
      "mode from line 10",
      "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
     1},
    {"graphics mode that is no number",
     config(),
     door_file("COM0", "ANSI"),
     {"DORINFO1.DEF:10: error: graphics mode \"ANSI\" reads as 0, which is not 1 or 3; the door "
      "refuses the caller",
      "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
     1},
    {"a port that names no serial port",
     config(),
     door_file("COMX", "3"),
     {"DORINFO1.DEF:4: error: port \"COMX\" is no serial port name; the door cannot open it",
      "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
     1},
    {"an unmapped port without its device",
     config(),
     door_file("COM99", "3"),
     {"DORINFO1.DEF:4: error: port COM99 is /dev/ttyS98, which does not exist",
      "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
     1},
    {"a port the door takes as local: com1 is not COM1",
     config(),
     door_file("com1", "3"),
     {"DORINFO1.DEF:4: warning: port \"com1\" is not COMn, COMn: or COM0 (COM must be in "
      "capitals): the call is taken as local; " +
          kLocalPicture,
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"a port the door takes as local: a name of the front end's",
     config(),
     door_file("TELNET", "3"),
     {"DORINFO1.DEF:4: warning: port \"TELNET\" is not COMn, COMn: or COM0: the call is taken as "
      "local; " +
          kLocalPicture,
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"a port the door takes as local: an empty line",
     config(),
     door_file("", "3"),
     {"DORINFO1.DEF:4: warning: the port line is empty: the call is taken as local; " +
          kLocalPicture,
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"COM0: asks for a local call as COM0 does",
     config(),
     door_file("COM0:", "3"),
     {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
     0},
    {"the door's own terminal and standard output as ports",
     config("", "[PORTS]\nCOM1=/dev/tty\nCOM2=/proc/self/fd/1\n"),
     kLocalCall,
     {"vorlix.CTL:14: note: COM1 maps to \"/dev/tty\", the terminal the door runs on: where that "
      "is the terminal of its standard output too (a host that runs the door on a "
      "pseudo-terminal), the caller is on the door's standard output as with STDIO, and the door "
      "keeps its operator's screen silent",
      "vorlix.CTL:15: note: COM2 maps to \"/proc/self/fd/1\", the door's standard output: where "
      "that is a terminal (only a terminal is opened by its name; STDIO takes a pipe or a socket "
      "too), the caller is on the door's standard output as with STDIO, and the door keeps its "
      "operator's screen silent",
      "vorlix.CTL: no problems found (relative paths taken from {DIR})"},
     0},
    {"CHARSET: the three values in any case, and one the door does not know",
     config("CHARSET=latin1\n"),
     kLocalCall,
     {"vorlix.CTL:4: warning: CHARSET \"latin1\" is not CP437, UTF-8 or AUTO; the door sends the "
      "caller code page 437 as it stands",
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"CHARSET=utf8",
     config("charset=utf8\n"),
     kLocalCall,
     {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
     0},
    {"CHARSET=Auto",
     config("CHARSET=Auto\n"),
     kLocalCall,
     {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
     0},
    {"a negative STRINGANZ and a small y",
     "[MAIN]\nSTRINGANZ=-3\nDOORINFO=DORINFO1.DEF\nSTARTCLS=y\n"
     "[STRING_1]\n",
     kLocalCall,
     {"vorlix.CTL:2: warning: STRINGANZ -3 is negative; no string is shown",
      "vorlix.CTL:4: warning: STARTCLS \"y\" does not clear the screens: only a value beginning "
      "with a "
      "capital Y does",
      "vorlix.CTL:5: warning: section [STRING_1] is never shown: STRINGANZ is -3",
      "vorlix.CTL: 0 errors, 3 warnings (relative paths taken from {DIR})"},
     2},
    {"a shown section's numbers",
     "[MAIN]\nSTRINGANZ=1\nDOORINFO=DORINFO1.DEF\n"
     "[STRING_1]\nDELAY_COLORS=70000\nSTRING=Hi\nCOLORS=-1\nXPOS=\nYPOS=0\nDELAY_STRINGS=-1\n",
     kLocalCall,
     {"vorlix.CTL:5: warning: DELAY_COLORS is 5 characters long; the door keeps the first 4 and "
      "drops \"0\", so it reads as 7000",
      "vorlix.CTL:7: warning: COLORS -1 is negative; the string is never drawn",
      "vorlix.CTL:8: warning: XPOS is empty; the door reads it as 0",
      "vorlix.CTL:8: warning: XPOS 0 is outside the screen (1 to 80)",
      "vorlix.CTL:9: warning: YPOS 0 is outside the screen (1 to 25)",
      "vorlix.CTL:10: warning: DELAY_STRINGS -1 is negative; the door waits 65535 ms",
      "vorlix.CTL: 0 errors, 6 warnings (relative paths taken from {DIR})"},
     2},
    {"display codes near a valid one",
     "[MAIN]\nSTRINGANZ=1\nDOORINFO=DORINFO1.DEF\n"
     "[STRING_1]\nDELAY_COLORS=1\nSTRING=Hi\nCOLORS=3\nXPOS=1\nYPOS=1\nDELAY_STRINGS=1\n"
     "FGCOLOR_1=fg_red\nBGCOLOR_1=BG_BLACK \nFGCOLOR_2=RED\nBGCOLOR_2=BG_YELLOW\n"
     "FGCOLOR_3=PURPLE\nBGCOLOR_3=BG_LIGHTGRAY\n",
     kLocalCall,
     {"vorlix.CTL:11: warning: FGCOLOR_1 \"fg_red\" is not a display code (names are in capitals); "
      "did "
      "you mean FG_RED?",
      "vorlix.CTL:12: warning: BGCOLOR_1 \"BG_BLACK \" is not a display code (blanks belong to the "
      "name); did you mean BG_BLACK?",
      "vorlix.CTL:13: warning: FGCOLOR_2 \"RED\" is not a display code; did you mean FG_RED?",
      "vorlix.CTL:14: warning: BGCOLOR_2 \"BG_YELLOW\" is not a display code (there are no bright "
      "backgrounds); did you mean BG_BROWN?",
      "vorlix.CTL:15: warning: FGCOLOR_3 \"PURPLE\" is not a display code",
      "vorlix.CTL: 0 errors, 5 warnings (relative paths taken from {DIR})"},
     2},
    {"a repeated section gives the keys its first lacks",
     "[MAIN]\nSTRINGANZ=1\nDOORINFO=DORINFO1.DEF\n"
     "[STRING_1]\nDELAY_COLORS=1\nSTRING=Hi\nCOLORS=0\nXPOS=1\nYPOS=1\n[PORTS]\n"
     "[STRING_1]\nDELAY_STRINGS=1\n",
     kLocalCall,
     {"vorlix.CTL:11: warning: section [STRING_1] is repeated (first at line 4); the door reads a "
      "key "
      "here only when the first lacks it",
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"a string in the bottom-right corner",
     "[MAIN]\nSTRINGANZ=1\nDOORINFO=DORINFO1.DEF\n[STRING_1]\nDELAY_COLORS=1\nSTRING=Hello\n"
     "COLORS=0\nXPOS=76\nYPOS=25\nDELAY_STRINGS=1\n",
     kLocalCall,
     {"vorlix.CTL:6: warning: STRING ends in the bottom-right corner (column 80, row 25), so an 80 "
      "x "
      "25 screen scrolls up a line",
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"the blanks after a string wrap, or scroll on the last row",
     shown_strings({{"Hello", 76, 5}, {"Hello", 75, 25}, {"Hello", 74, 25}, {"", 80, 1}}),
     kLocalCall,
     {"vorlix.CTL:6: warning: STRING and the two blanks after it reach column 82 (5 characters "
      "from column 76): every colour step ends with CUR_HIDDEN, which writes two blanks in the "
      "string's background after it on the caller's screen; they wrap to the start of the next "
      "row",
      "vorlix.CTL:15: warning: STRING and the two blanks after it reach column 81 (5 characters "
      "from column 75): every colour step ends with CUR_HIDDEN, which writes two blanks in the "
      "string's background after it on the caller's screen; on the last row they scroll the "
      "screen up a line",
      "vorlix.CTL:33: warning: STRING and the two blanks after it reach column 81 (0 characters "
      "from column 80): every colour step ends with CUR_HIDDEN, which writes two blanks in the "
      "string's background after it on the caller's screen; they wrap to the start of the next "
      "row",
      "vorlix.CTL: 0 errors, 3 warnings (relative paths taken from {DIR})"},
     2},
    {"UTF-8 strings: one warning with the command that converts the file",
     shown_strings({{"\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 Running"},
                    {"plain"},
                    {"Caf\xC3\xA9"},
                    {"\xC3\xA0 \xC3\xA9"}}),
     kLocalCall,
     {"vorlix.CTL:6: warning: STRING is UTF-8 text (U+2591 is its first character beyond ASCII), "
      "but the door sends the bytes as code page 437, so each such character shows as two or more "
      "others; the STRING values at lines 24 and 33 are UTF-8 too; " +
          kCharsetRemedy +
          "; convert the file: iconv -f UTF-8 -t CP437 vorlix.CTL > vorlix.CTL.new",
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"many UTF-8 strings: the first five named",
     shown_strings({{"\xC3\xA9"},
                    {"\xC3\xA9"},
                    {"\xC3\xA9"},
                    {"\xC3\xA9"},
                    {"\xC3\xA9"},
                    {"\xC3\xA9"},
                    {"\xC3\xA9"}}),
     kLocalCall,
     {"vorlix.CTL:6: warning: STRING is UTF-8 text (U+00E9 is its first character beyond ASCII), "
      "but the door sends the bytes as code page 437, so each such character shows as two or more "
      "others; the STRING values at lines 15, 24, 33, 42, 51 and 1 further line are UTF-8 too; " +
          kCharsetRemedy +
          "; convert the file: iconv -f UTF-8 -t CP437 vorlix.CTL > vorlix.CTL.new",
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"a UTF-8 character that code page 437 lacks",
     shown_strings({{"\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 Running\xE2\x80\xA6"}}),
     kLocalCall,
     {"vorlix.CTL:6: warning: STRING is UTF-8 text (U+2591 is its first character beyond ASCII), "
      "but the door sends the bytes as code page 437, so each such character shows as two or more "
      "others; " +
          kCharsetRemedy +
          "; U+2026 at line 6 has no code page 437 form, where iconv stops: replace it, or let "
          "iconv write near forms: iconv -f UTF-8 -t CP437//TRANSLIT vorlix.CTL > vorlix.CTL.new",
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"code page 437 art is no UTF-8, even where two of its bytes would be",
     shown_strings({{"\xB0\xB1\xB2 Running \xC4\xB4\xDB"}}),
     kLocalCall,
     {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
     0},
    {"UTF-8 beside code page 437 art",
     shown_strings({{"\xB0\xB1\xB2 art"}, {"Caf\xC3\xA9"}}),
     kLocalCall,
     {"vorlix.CTL:15: warning: STRING is UTF-8 text (U+00E9 is its first character beyond "
      "ASCII), but the door sends the bytes as code page 437, so each such character shows as two "
      "or more others; " +
          kCharsetRemedy +
          "; line 6 holds bytes that are no UTF-8 (code page 437 already?), where iconv "
          "stops: convert the UTF-8 values alone",
      "vorlix.CTL: 0 errors, 1 warning (relative paths taken from {DIR})"},
     2},
    {"byte order mark and Ctrl-Z",
     "\xEF\xBB\xBF" + config() + "\x1A\r\n[STRING_2]\n",
     kLocalCall,
     {"vorlix.CTL:0: error: no section [MAIN]",
      "vorlix.CTL:1: warning: the file begins with a UTF-8 byte order mark, which the door reads "
      "as "
      "part of line 1",
      "vorlix.CTL:2: warning: key \"STRINGANZ\" stands before the first section; the door never "
      "reads it",
      "vorlix.CTL:3: warning: key \"DOORINFO\" stands before the first section; the door never "
      "reads "
      "it",
      "vorlix.CTL:13: warning: a Ctrl-Z ends the text here: the door never reads what follows it",
      "vorlix.CTL: 1 error, 4 warnings"},
     1},
};

TEST(CheckProgram, PrintsExactlyTheseLines) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.config) dir.write("vorlix.CTL", *c.config);
    if (c.doorinfo) dir.write("DORINFO1.DEF", *c.doorinfo);
    const auto r = run_check(dir, {"vorlix.CTL"});
    std::string expected;
    for (const std::string& line : c.expected) expected += line + "\n";
    EXPECT_EQ(r.out, replaced(expected, std::filesystem::canonical(dir.path()).string()));
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Lines of megabytes are judged like short ones: reported by their length
// and start, and the lookups after them still find their keys.
TEST(CheckProgram, VeryLongLinesAreReportedByTheirLengthAndStart) {
  const std::string text(3'000'000, 'y');
  const std::string key(1'000'000, 'k');
  const std::string name(1'500'000, 'n');
  TempDir dir;
  dir.write("DORINFO1.DEF", kLocalCall);
  const std::string lines = joined({
      "[MAIN]", "STRINGANZ=1", std::string(2'000'000, 'x'), "DOORINFO=DORINFO1.DEF",  // 1-4
      "[STRING_1]", "DELAY_COLORS=10", "STRING=" + text, "COLORS=1", "XPOS=1",        // 5-9
      "YPOS=1", "FGCOLOR_1=FG_WHITE", key + "=1", "BGCOLOR_1=BG_BLACK",               // 10-13
      "DELAY_STRINGS=10", "[" + name + "]", key,                                      // 14-16
  });
  dir.write("vorlix.CTL", lines + "[" + name);  // 17, without a line feed
  const auto r = run_check(dir, {"vorlix.CTL"});
  EXPECT_EQ(r.out,
            joined({
                "vorlix.CTL:7: warning: STRING is 3000000 characters long; the door keeps the "
                "first 79 and drops \"" +
                    text.substr(0, 40) + "\"... (2999921 characters)",
                "vorlix.CTL:7: warning: STRING and the two blanks after it reach column 81 (79 "
                "characters from column 1): every colour step ends with CUR_HIDDEN, which writes "
                "two blanks in the string's background after it on the caller's screen; they "
                "wrap to the start of the next row",
                "vorlix.CTL:12: warning: key \"" + key.substr(0, 40) +
                    "\"... (1000000 characters) is never read in [STRING_1]",
                "vorlix.CTL:15: warning: section \"[" + name.substr(0, 39) +
                    "\"... (1500002 characters) is never read",
                "vorlix.CTL:17: warning: \"[" + name.substr(0, 39) +
                    "\"... (1500001 characters) is not a section header: it does not end with "
                    "\"]\"; the lines below it belong to no section",
                "vorlix.CTL: 0 errors, 5 warnings (relative paths taken from " +
                    std::filesystem::canonical(dir.path()).string() + ")",
            }));
  EXPECT_EQ(r.exit_code, 2);
}

// As the door does, the checker takes a name written in other capitals
// when that name is not there: the exact name first, else the first variant
// in byte order; the folders must be as written. A note says which file it
// took, and changes neither the counts nor the exit status.
TEST(CheckProgram, NamesAreTakenInAnyCaseAsTheDoorTakesThem) {
  TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  dir.write("vorlix.ctl", config());
  dir.write("dorinfo1.def", kLocalCall);
  auto r = run_check(dir, {"vorlix.CTL"});
  EXPECT_EQ(r.out, joined({
                       "vorlix.ctl: note: vorlix.CTL not found as written; the door takes "
                       "vorlix.ctl",
                       "vorlix.ctl:3: note: DORINFO1.DEF not found as written; the door takes "
                       "dorinfo1.def",
                       "vorlix.ctl: no problems found (relative paths taken from " + folder + ")",
                   }));
  EXPECT_EQ(r.exit_code, 0);

  dir.write("DorInfo1.Def", door_file("COM0", "0"));  // before dorinfo1.def in byte order
  r = run_check(dir, {"vorlix.ctl"});
  EXPECT_EQ(r.out, joined({
                       "vorlix.ctl:3: note: DORINFO1.DEF not found as written; the door takes "
                       "DorInfo1.Def",
                       "DorInfo1.Def:10: error: graphics mode 0 is not 1 or 3; the door refuses "
                       "the caller",
                       "vorlix.ctl: 1 error, 0 warnings (relative paths taken from " + folder + ")",
                   }));
  EXPECT_EQ(r.exit_code, 1);

  dir.write("DORINFO1.DEF", kLocalCall);  // the exact name wins
  r = run_check(dir, {"vorlix.ctl"});
  EXPECT_EQ(r.out, "vorlix.ctl: no problems found (relative paths taken from " + folder + ")\n");

  std::filesystem::create_directory(dir.file("node"));
  dir.write("node/DORINFO1.DEF", kLocalCall);
  dir.write("vorlix.ctl", "[MAIN]\nSTRINGANZ=0\nDOORINFO=NODE/DORINFO1.DEF\n");
  r = run_check(dir, {"vorlix.ctl"});
  EXPECT_EQ(r.out, joined({
                       "vorlix.ctl:3: error: cannot read the door information file "
                       "\"NODE/DORINFO1.DEF\": No such file or directory",
                       "vorlix.ctl: 1 error, 0 warnings (relative paths taken from " + folder + ")",
                   }));
}

// The command the UTF-8 warning gives does what it says: the converted
// file is clean.
TEST(CheckProgram, TheConversionItGivesForUtf8Works) {
  TempDir dir;
  dir.write("DORINFO1.DEF", kLocalCall);
  dir.write("my door.CTL", shown_strings({{"\xE2\x96\x91 Caf\xC3\xA9 \xE2\x94\x80"}}));
  const auto r = run_check(dir, {"my door.CTL"});
  EXPECT_EQ(r.exit_code, 2);
  const std::string lead = "convert the file: ";
  const auto at = r.out.find(lead);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string command =
      r.out.substr(at + lead.size(), r.out.find('\n', at) - at - lead.size());
  EXPECT_EQ(command, "iconv -f UTF-8 -t CP437 'my door.CTL' > 'my door.CTL.new'");
  ProcessOptions shell;
  shell.program = "/bin/sh";
  shell.args = {"-c", command};
  shell.cwd = dir.path().string();
  ASSERT_EQ(run_process(shell).exit_code, 0);
  EXPECT_NE(read_file(dir.file("my door.CTL.new")).find("STRING=\xB0 Caf\x82 \xC4\n"),
            std::string::npos);
  EXPECT_EQ(run_check(dir, {"my door.CTL.new"}).exit_code, 0);
}

TEST(CheckProgram, AConfigurationThatIsNoFileIsOneError) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("vorlix.CTL"));
  const auto r = run_check(dir, {"vorlix.CTL"});
  EXPECT_EQ(r.out,
            "vorlix.CTL:0: error: cannot read the configuration: it is not a regular file\n"
            "vorlix.CTL: 1 error, 0 warnings\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST(CheckProgram, RelativePathsAreTakenFromTheFolderTheBbsStartsTheDoorIn) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("doors"));
  std::filesystem::create_directory(dir.file("node1"));
  dir.write("doors/glow.CTL", config("FILETOCHECK=*.FLG\n"));
  dir.write("node1/DORINFO1.DEF", door_file("COM0", "0"));
  const std::string node = std::filesystem::canonical(dir.file("node1")).string();

  auto r = run_check(dir, {"--dir", "node1", "doors/glow.CTL"});
  EXPECT_EQ(
      r.out,
      "doors/glow.CTL:4: warning: FILETOCHECK \"*.FLG\" matches nothing now: the door would end "
      "the call if it started at this moment\n"
      "node1/DORINFO1.DEF:10: error: graphics mode 0 is not 1 or 3; the door refuses the "
      "caller\n"
      "doors/glow.CTL: 1 error, 1 warning (relative paths taken from " +
          node + ")\n");
  EXPECT_EQ(r.exit_code, 1);

  dir.write("node1/NODE.FLG", "");
  dir.write("node1/DORINFO1.DEF", kLocalCall);
  r = run_check(dir, {"--dir=node1", "doors/glow.CTL"});
  EXPECT_EQ(r.out, "doors/glow.CTL: no problems found (relative paths taken from " + node + ")\n");
  EXPECT_EQ(r.exit_code, 0);

  // Without --dir the current folder is the door's: here the door file is
  // not in it.
  r = run_check(dir, {"doors/glow.CTL"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("doors/glow.CTL:3: error: cannot read the door information file"),
            std::string::npos)
      << r.out;
}

// Ten levels of ten links each to the next: far more paths than the door's
// walk takes steps.
TEST(CheckProgram, AFileToCheckBeyondTheWalksStepLimitIsWarnedAbout) {
  TempDir dir;
  std::string pattern = "l0";
  for (int level = 0; level <= 10; ++level) {
    const std::string folder = dir.file("l" + std::to_string(level));
    std::filesystem::create_directory(folder);
    for (int link = 0; level < 10 && link < 10; ++link)
      std::filesystem::create_directory_symlink("../l" + std::to_string(level + 1),
                                                folder + "/" + std::to_string(link));
    if (level < 10) pattern += "/*";
  }
  dir.write("vorlix.CTL", config("FILETOCHECK=" + pattern + "/x\n"));
  dir.write("DORINFO1.DEF", kLocalCall);
  const auto r = run_check(dir, {"vorlix.CTL"});
  EXPECT_TRUE(r.out.starts_with("vorlix.CTL:4: warning: FILETOCHECK \"" + pattern +
                                "/x\" takes more than 100000 steps to walk without a match: the "
                                "door stops there and ends the call as if nothing matched\n"
                                "vorlix.CTL: 0 errors, 1 warning"))
      << r.out;
  EXPECT_EQ(r.exit_code, 2);
}

// Without an argument the checker takes the configuration of the door in
// the folder it is run in: its one .CTL file, or the one of them a program
// of its name stands beside; otherwise it says what it needs.
TEST(CheckProgram, WithoutAnArgumentItChecksTheConfigurationOfTheFolder) {
  struct FolderCase {
    const char* name;
    std::vector<std::string> files;  // a trailing '*' makes the file a program
    int exit_code;
    std::string out;  // {DIR} for the folder
    std::string err;
  };
  const std::string kClean = ": no problems found (relative paths taken from {DIR})\n";
  const FolderCase cases[] = {
      {"one configuration", {"glow.ctl", "DORINFO1.DEF"}, 0, "glow.ctl" + kClean, ""},
      {"the one beside its door",
       {"glow.CTL", "glow*", "old.CTL", "DORINFO1.DEF"},
       0,
       "glow.CTL" + kClean,
       ""},
      {"none",
       {"DORINFO1.DEF"},
       64,
       "",
       "vorlix-check: no configuration named, and {DIR} holds no .CTL file: name the one to "
       "check\n"},
      {"several",
       {"a.CTL", "b.CTL", "DORINFO1.DEF"},
       64,
       "",
       "vorlix-check: no configuration named, and {DIR} holds several (a.CTL, b.CTL): name the one "
       "to check\n"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (std::string name : c.files) {
      if (name == "DORINFO1.DEF") {
        dir.write(name, kLocalCall);
      } else if (name.ends_with('*')) {
        name.pop_back();
        ::chmod(dir.write(name, "#!/bin/sh\n").c_str(), 0755);
      } else {
        dir.write(name, config());
      }
    }
    const auto r = run_check(dir, {});
    const std::string folder = dir.path().string();
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, replaced(c.out, folder));
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), replaced(c.err, folder));
  }
}

TEST(CheckProgram, TheExampleConfigurationIsClean) {
  struct stat st {};
  if (stat("/dev/ttyS0", &st) != 0 || !S_ISCHR(st.st_mode))
    GTEST_SKIP() << "the example maps COM1 to /dev/ttyS0, which this machine lacks";
  const std::string examples = std::string(VORLIX_SOURCE_DIR) + "/examples";
  TempDir dir;
  const auto r = run_check(dir, {"--dir", examples, examples + "/vorlix.CTL"});
  EXPECT_EQ(r.out, examples + "/vorlix.CTL: no problems found (relative paths taken from " +
                       std::filesystem::canonical(examples).string() + ")\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(CheckProgram, AWrongCommandLineEndsWithStatus64AndNoReport) {
  TempDir dir;
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--verbose"}, {"a.CTL", "b.CTL"}, {"--dir"}}) {
    const auto r = run_check(dir, args);
    EXPECT_EQ(r.exit_code, 64) << args.front();
    EXPECT_EQ(r.out, "") << args.front();
  }
  // A folder that cannot be entered is an error of the check itself.
  const auto r = run_check(dir, {"--dir", dir.file("none"), "a.CTL"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  const auto help = run_check(dir, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: vorlix-check [--dir DIR] [-D FILE] [CONFIG]\n"))
      << help.out;
  for (const auto& args : std::vector<std::vector<std::string>>{{"-D"}, {"-D", "a", "-D", "b"}})
    EXPECT_EQ(run_check(dir, args).exit_code, 64) << args.size();
}

TEST(CheckProgram, Door32SysStdioAndTheDoorFileOfTheCommandLine) {
  struct Door32Case {
    const char* name;
    std::string config;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::vector<std::string> expected;
    int exit_code;
  };
  const std::string d32 = "[MAIN]\nSTRINGANZ=0\nDOORINFO=door32.sys\n";
  const std::string kHandleNote =
      "door32.sys:2: note: handle 5 must be a connected socket (telnet) that the host hands to "
      "the door; that can only be checked when the door runs";
  const Door32Case cases[] = {
      {"a telnet handle",
       d32,
       {{"door32.sys", door32("2", "5", "1")}},
       {},
       {kHandleNote, "vorlix.CTL: no problems found (relative paths taken from {DIR})"},
       0},
      {"a serial handle, emulation 4",
       d32,
       {{"DOOR32.SYS", door32("1", "4", "4")}},
       {},
       {"vorlix.CTL:3: note: door32.sys not found as written; the door takes DOOR32.SYS",
        "DOOR32.SYS:2: note: handle 4 must be a terminal (serial) that the host hands to the "
        "door; that can only be checked when the door runs",
        "vorlix.CTL: no problems found (relative paths taken from {DIR})"},
       0},
      {"a local call",
       d32,
       {{"door32.sys", door32("0", "5", "1")}},
       {},
       {"door32.sys:1: note: comm type 0: a local call; " + kLocalPicture,
        "vorlix.CTL: no problems found (relative paths taken from {DIR})"},
       0},
      {"comm type 9, emulation 2",
       d32,
       {{"door32.sys", door32("9", "5", "2")}},
       {},
       {"door32.sys:1: error: comm type \"9\" is not 0, 1 or 2; the door cannot open the "
        "caller's line",
        "door32.sys:10: error: emulation \"2\" reads as 2, which is not 1 (ANSI), 3 (RIP) or 4 "
        "(max graphics); the door refuses the caller",
        "vorlix.CTL: 2 errors, 0 warnings (relative paths taken from {DIR})"},
       1},
      {"no handle number",
       d32,
       {{"door32.sys", door32("2", "socket", "1")}},
       {},
       {"door32.sys:2: error: handle \"socket\" is no descriptor number; the door cannot open "
        "the caller's line",
        "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
       1},
      {"a short door32.sys",
       d32,
       {{"door32.sys", door32("2", "5", "1", 3)}},
       {},
       {"door32.sys:0: error: the door32.sys has 3 lines; the door reads the emulation from line "
        "10",
        kHandleNote, "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
       1},
      {"STDIO and COM1:",
       "[MAIN]\nSTRINGANZ=0\nDOORINFO=DORINFO1.DEF\n[PORTS]\nCOM1=stdio\n",
       {{"DORINFO1.DEF", door_file("COM1:", "1")}},
       {},
       {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
       0},
      {"-D in place of DOORINFO",
       "[MAIN]\nSTRINGANZ=0\n",
       {{"node1/door32.sys", door32("2", "5", "3")}},
       {"-D", "node1/door32.sys"},
       {"node1/door32.sys:2: note: handle 5 must be a connected socket (telnet) that the host "
        "hands to the door; that can only be checked when the door runs",
        "vorlix.CTL: no problems found (relative paths taken from {DIR})"},
       0},
      {"DOOR.SYS, port COM1: and graphics GR",
       "[MAIN]\nSTRINGANZ=0\nDOORINFO=DOOR.SYS\n[PORTS]\nCOM1=STDIO\n",
       {{"DOOR.SYS", door_sys("COM1:", "GR")}},
       {},
       {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
       0},
      {"door.sys named by -D, local, RIP in small letters",
       "[MAIN]\nSTRINGANZ=0\n",
       {{"node1/door.sys", door_sys("COM0:", "rip")}},
       {"-D", "node1/door.sys"},
       {"vorlix.CTL: no problems found (relative paths taken from {DIR})"},
       0},
      {"DOOR.SYS without a graphics mode it serves, on a port without its device",
       "[MAIN]\nSTRINGANZ=0\nDOORINFO=DOOR.SYS\n",
       {{"DOOR.SYS", door_sys("COM99", "NG")}},
       {},
       {"DOOR.SYS:1: error: port COM99 is /dev/ttyS98, which does not exist",
        "DOOR.SYS:20: error: graphics mode \"NG\" is not GR (ANSI) or RIP; the door refuses the "
        "caller",
        "vorlix.CTL: 2 errors, 0 warnings (relative paths taken from {DIR})"},
       1},
      {"a short DOOR.SYS",
       "[MAIN]\nSTRINGANZ=0\nDOORINFO=DOOR.SYS\n",
       {{"DOOR.SYS", door_sys("COM0", "GR", 19)}},
       {},
       {"DOOR.SYS:0: error: the DOOR.SYS has 19 lines; the door reads the graphics mode from "
        "line 20",
        "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
       1},
      // A zero byte ends no line: a line that holds one names nothing.
      {"zero bytes in a DORINFO's port and graphics lines",
       "[MAIN]\nSTRINGANZ=0\nDOORINFO=DORINFO1.DEF\n",
       {{"DORINFO1.DEF", door_file(std::string("COM1\0X", 6), std::string("3\0", 2))}},
       {},
       {"DORINFO1.DEF:4: error: port \"COM1\\x00X\" is no serial port name; the door cannot open "
        "it",
        "DORINFO1.DEF:10: error: graphics mode \"3\\x00\" holds a zero byte, so it is not 1 or 3; "
        "the door refuses the caller",
        "vorlix.CTL: 2 errors, 0 warnings (relative paths taken from {DIR})"},
       1},
      {"a zero byte in a DOOR.SYS graphics line",
       "[MAIN]\nSTRINGANZ=0\nDOORINFO=DOOR.SYS\n",
       {{"DOOR.SYS", door_sys("COM0", std::string("GR\0NG", 5))}},
       {},
       {"DOOR.SYS:20: error: graphics mode \"GR\\x00NG\" is not GR (ANSI) or RIP; the door "
        "refuses the caller",
        "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
       1},
      {"a zero byte in a door32.sys comm type",
       d32,
       {{"door32.sys", door32(std::string("2\0", 2), "5", "1")}},
       {},
       {"door32.sys:1: error: comm type \"2\\x00\" is not 0, 1 or 2; the door cannot open the "
        "caller's line",
        "vorlix.CTL: 1 error, 0 warnings (relative paths taken from {DIR})"},
       1},
      {"no DOORINFO and no -D",
       "[MAIN]\nSTRINGANZ=0\n",
       {},
       {},
       {"vorlix.CTL:1: error: DOORINFO is missing from [MAIN]", "vorlix.CTL: 1 error, 0 warnings"},
       1},
  };
  for (const Door32Case& c : cases) {
    TempDir dir;
    dir.write("vorlix.CTL", c.config);
    for (const auto& [name, text] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
      dir.write(name, text);
    }
    std::vector<std::string> args = c.args;
    args.push_back("vorlix.CTL");
    const auto r = run_check(dir, args);
    std::string expected;
    for (const auto& line : c.expected) expected += replaced(line, dir.path().string()) + "\n";
    EXPECT_EQ(r.out, expected) << c.name;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
  }
}

// What CHARSET=AUTO gives is the plan's: the caller's line and this
// environment's locale tell, and the check says so at the CHARSET line.
TEST(CheckProgram, SaysWhatAutoGivesHere) {
  struct AutoCase {
    const char* name;
    std::string com1;                 // [PORTS] COM1
    std::vector<std::string> locale;  // for env(1), after every locale variable is unset
    std::string note;
  };
  const std::string kFollows = "; the door follows the environment the host starts it in";
  const AutoCase cases[] = {
      {"LANG names UTF-8",
       "STDIO",
       {"LANG=en_GB.UTF-8"},
       "CHARSET AUTO gives UTF-8 here: LANG is \"en_GB.UTF-8\"" + kFollows},
      {"LC_ALL before LANG",
       "STDIO",
       {"LANG=en_GB.UTF-8", "LC_ALL=C"},
       "CHARSET AUTO gives code page 437 here: LC_ALL is \"C\", which names no UTF-8" + kFollows},
      {"no locale",
       "STDIO",
       {},
       "CHARSET AUTO gives code page 437 here: none of LC_ALL, LC_CTYPE and LANG is set" +
           kFollows},
      {"a device",
       "/dev/null",
       {"LANG=C.UTF-8"},
       "CHARSET AUTO gives code page 437 on this line: only a caller on the door's standard "
       "output (STDIO) brings a locale along"},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("vorlix.CTL", config("CHARSET=AUTO\n", "[PORTS]\nCOM1=" + c.com1 + "\n"));
    dir.write("DORINFO1.DEF", door_file("COM1", "1"));
    ProcessOptions o;
    o.program = "/usr/bin/env";
    o.args = {"-u", "LC_ALL", "-u", "LC_CTYPE", "-u", "LANG"};
    o.args.insert(o.args.end(), c.locale.begin(), c.locale.end());
    o.args.insert(o.args.end(), {program_path("vorlix-check"), "vorlix.CTL"});
    o.cwd = dir.path().string();
    const auto r = run_process(o);
    EXPECT_EQ(r.out, "vorlix.CTL:4: note: " + c.note +
                         "\nvorlix.CTL: no problems found (relative paths taken from " +
                         dir.path().string() + ")\n");
    EXPECT_EQ(r.exit_code, 0);
  }
}

// A port whose device is the terminal vorlix-check runs on, under any name,
// is noted as /dev/tty is: behind a host that runs the door on that
// terminal, the door takes the caller to be on its standard output.
// vorlix-check on a pseudo-terminal, as its controlling terminal (standard
// output a pipe) and as its standard output (no controlling terminal);
// another pseudo-terminal is a device like any other.
TEST(CheckProgram, NotesAPortThatIsTheTerminalItRunsOnByDevice) {
  struct Port {
    std::string path;
    bool noted;
  };
  for (const bool on_standard_output : {false, true}) {
    SCOPED_TRACE(on_standard_output ? "on its standard output" : "on its controlling terminal");
    PtyCaller line;
    const PtyPair other;
    TempDir dir;
    const std::string link = dir.file("line");
    ASSERT_EQ(::symlink(line.slave_path().c_str(), link.c_str()), 0);
    const Port ports[] = {
        {line.slave_path(), true},    // its own name
        {link, true},                 // a link to it
        {other.slave_path(), false},  // another pseudo-terminal
    };
    std::string section = "[PORTS]\n";
    std::string expected;
    for (std::size_t n = 1; n <= std::size(ports); ++n) {
      const Port& port = ports[n - 1];
      section += "COM" + std::to_string(n) + "=" + port.path + "\n";
      if (port.noted)
        expected += "vorlix.CTL:" + std::to_string(13 + n) + ": note: COM" + std::to_string(n) +
                    " maps to \"" + port.path +
                    "\", the terminal the door runs on: where that is the terminal of its "
                    "standard output too (a host that runs the door on a pseudo-terminal), the "
                    "caller is on the door's standard output as with STDIO, and the door keeps "
                    "its operator's screen silent\n";
    }
    expected +=
        "vorlix.CTL: no problems found (relative paths taken from " + dir.path().string() + ")\n";
    dir.write("vorlix.CTL", config("", section));
    dir.write("DORINFO1.DEF", door_file("COM1", "1"));

    int terminal = ::open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ProcessOptions o;
    o.program = program_path("vorlix-check");
    o.args = {"vorlix.CTL"};
    o.cwd = dir.path().string();
    if (on_standard_output) {
      o.stdout_fd = terminal;
    } else {
      o.stdin_fd = terminal;
      o.in_child = [] { return ::ioctl(0, TIOCSCTTY, 0) == 0; };
    }
    const ProcessResult r = run_process(o);
    ::close(terminal);
    std::string said = on_standard_output ? line.received_after_exit() : r.out;
    std::erase(said, '\r');  // the terminal's own line ends
    EXPECT_EQ(said, expected);
    EXPECT_EQ(r.exit_code, 0);
  }
}

// A port that exists but that the user running vorlix-check cannot open is
// an error that says why and what helps; the door would refuse the caller.
TEST(CheckProgram, APortTheUserCannotOpenIsAnErrorForThatUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a device and become nobody";
  constexpr gid_t kDialout = 20;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // A device node of the null device's numbers, of group dialout, 0660:
  // what a serial port looks like to a user outside that group.
  const std::string port = dir.file("ttyS0");
  if (::mknod(port.c_str(), S_IFCHR | 0660, ::makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here";
  ASSERT_EQ(::chown(port.c_str(), 0, kDialout), 0);
  ASSERT_EQ(::chmod(port.c_str(), 0660), 0);
  ::chmod(dir.write("vorlix.CTL", config("", "[PORTS]\nCOM1=" + port + "\n")).c_str(), 0644);
  ::chmod(dir.write("DORINFO1.DEF", door_file("COM1", "1")).c_str(), 0644);

  ProcessOptions o;
  o.program = program_path("vorlix-check");
  o.args = {"vorlix.CTL"};
  o.cwd = dir.path().string();
  o.in_child = [] { return become_nobody(); };
  const auto as_nobody = run_process(o);
  EXPECT_EQ(as_nobody.out,
            "vorlix.CTL:14: error: COM1 maps to \"" + port +
                "\", which user nobody cannot open for reading and writing: Permission denied; "
                "the device belongs to group dialout (the usual remedy: adduser nobody dialout, "
                "then log in again). The check is made for the user who runs vorlix-check: run "
                "it as the user the BBS starts the door as\n"
                "vorlix.CTL: 1 error, 0 warnings (relative paths taken from " +
                dir.path().string() + ")\n");
  EXPECT_EQ(as_nobody.exit_code, 1);

  // In the group, the same user may.
  o.in_child = [] { return become_nobody({kDialout}); };
  EXPECT_EQ(run_process(o).exit_code, 0);
}

// The checker and the door read the same configuration alike: what the
// checker calls clean runs to the end, and the key it calls missing is the
// one the door stops at.
TEST(CheckProgram, AgreesWithTheDoor) {
  TempDir dir;
  std::filesystem::copy_file(program_path("vorlix"), dir.file("vorlix"));
  dir.write("DORINFO1.DEF", kLocalCall);
  ProcessOptions door;
  door.program = dir.file("vorlix");
  door.args = {"/L"};
  door.cwd = dir.path().string();

  dir.write("vorlix.CTL", config());
  EXPECT_EQ(run_check(dir, {"vorlix.CTL"}).exit_code, 0);
  EXPECT_EQ(run_process(door).exit_code, 0);

  std::string text = config();
  text.replace(text.find("\nCOLORS=1"), 9, "\ncolors=2");
  text.replace(text.find("STRINGANZ=1"), 11, "stringanz=1");
  dir.write("vorlix.CTL", text + "[STRING_1]\nFGCOLOR_2=FG_RED\n");
  const auto checked = run_check(dir, {"vorlix.CTL"});
  EXPECT_NE(checked.out.find("error: BGCOLOR_2 is missing from [STRING_1] (COLORS is 2)"),
            std::string::npos)
      << checked.out;
  const auto ran = run_process(door);
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_NE(ran.out.find("> BGCOLOR_2 <"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace vorlix::testing
