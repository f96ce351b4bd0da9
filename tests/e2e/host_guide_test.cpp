// The README's host guide run as an operator would type it: its telnet lines
// (a node script for inetutils-telnetd, socat as inetd) with Debian's telnet
// client, and its sshd_config lines with Debian's sshd and ssh client, each
// on a spare port of loopback, the caller in a UTF-8 tmux pane; a node's
// DORINFO1.DEF written by its line, the caller on a pseudo-terminal; the
// wrapper that puts the door on a host's socket, against a server of the
// test's own.
//
// The lines are taken from between the README's markers, with the paths of
// the BBS (/bbs/...) in a temporary folder and the example port 2323 made a
// free one. sshd runs with a configuration, host key and authorized key of
// the test's own for the user who runs the tests (root in CI), who stands
// for the README's node1.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/unique_fd.h"
#include "e2e/installed_door.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;

// The lines of the README between "<!-- name -->" and "<!-- end of name -->",
// those indented by four blanks, without the indent.
std::vector<std::string> readme_lines(const std::string& name) {
  std::ifstream readme(std::string(VORLIX_SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == "<!-- " + name + " -->") inside = true;
    if (line == "<!-- end of " + name + " -->") return lines;
    if (inside && line.starts_with("    ")) lines.push_back(line.substr(4));
  }
  return {};
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The README's folders in a temporary one: the door installed as
// /bbs/doors/glow/glow with its configuration, node 1's DORINFO1.DEF.
class Bbs {
 public:
  explicit Bbs(const std::string& config) {
    std::filesystem::create_directories(dir_.file("bbs/doors/glow"));
    std::filesystem::create_directories(dir_.file("bbs/node1"));
    std::filesystem::copy_file(program_path("vorlix"), dir_.file("bbs/doors/glow/glow"));
    dir_.write("bbs/doors/glow/glow.CTL", config);
    dir_.write("bbs/node1/DORINFO1.DEF", door_file("COM1", "1"));
  }
  // A line of the README with its /bbs/ paths here.
  [[nodiscard]] std::string here(const std::string& line) const {
    return replaced(line, "/bbs/", dir_.file("bbs/"));
  }
  [[nodiscard]] const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

// A program and everything it starts, as one process group of its own
// (Process starts a session), ended together.
void end_group(Process& p) {
  ::kill(-p.pid(), SIGTERM);
  (void)p.wait();
  ::kill(-p.pid(), SIGKILL);  // whatever did not end by itself
}

// The presentation: code page 437 blocks, two steps of 700 ms (long enough
// for the pane to be looked at on a loaded machine), CHARSET as given.
std::string glow_config(const std::string& charset) {
  return InstalledDoor::config(
      "STRINGANZ=1\r\nSTARTCLS=Y\r\nCHARSET=" + charset + "\r\n", "STDIO",
      string_section(1, "\xdb\xdb\xb2\xb2\xb1\xb1\xb0\xb0 CP437 blocks", 10, 5,
                     {{"FG_YELLOW", "BG_BLUE"}, {"FG_WHITE", "BG_RED"}}, 700, 1));
}

const std::string kBlocks = "\u2588\u2588\u2593\u2593\u2592\u2592\u2591\u2591 CP437 blocks";

std::string first_rows(const VtermScreen& screen) {
  std::string rows;
  for (int y = 1; y <= 7; ++y) rows += screen.text(y) + "\n";
  return rows;
}

TEST(HostGuide, TelnetdAsTheReadmeWritesItDeliversEveryCallWhole) {
  const Bbs bbs(glow_config("UTF-8"));
  const auto node = readme_lines("telnetd-node");
  const auto listen = readme_lines("telnetd-listen");
  ASSERT_FALSE(node.empty()) << "README: no telnetd-node lines";
  ASSERT_FALSE(listen.empty()) << "README: no telnetd-listen lines";
  std::string script;
  for (const auto& line : node) script += bbs.here(line) + "\n";
  bbs.dir().write("bbs/node1/telnet", script);

  // The lines before the last prepare; the last one is the listener, which
  // runs for good (exec: so that ending it ends it, and nothing is left).
  const int port = free_port();
  std::vector<std::string> commands;
  for (const auto& line : listen)
    commands.push_back(replaced(bbs.here(line), "2323", std::to_string(port)));
  ASSERT_TRUE(commands.back().starts_with("socat ")) << commands.back();
  for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
    ProcessOptions step;
    step.program = "/bin/sh";
    step.args = {"-euc", commands[i]};
    ASSERT_EQ(run_process(step).exit_code, 0) << commands[i];
  }
  ProcessOptions host;
  host.program = "/bin/sh";
  host.args = {"-euc", "exec " + commands.back()};
  Process server(host);
  ASSERT_TRUE(wait_for_listener(port)) << commands.back();

  // Twenty calls, one after the other: each sees the presentation, then the
  // closing sequence clears the screen before the host hangs up.
  int whole = 0;
  for (int call = 1; call <= 20; ++call) {
    TmuxSession telnet({"/usr/bin/telnet", "127.0.0.1", std::to_string(port)}, 80, 25);
    const bool shown = telnet.wait_for_text(kBlocks, 30s);
    const bool closed = telnet.wait_for_text("closed by foreign host", 30s);
    const VtermScreen screen = telnet.capture();
    const bool cleared = screen.text(5).find("CP437 blocks") == std::string::npos;
    EXPECT_TRUE(shown) << "call " << call << ":\n" << first_rows(screen);
    EXPECT_TRUE(closed && cleared) << "call " << call << ": the closing sequence is missing\n"
                                   << first_rows(screen);
    if (shown && closed && cleared) ++whole;
  }
  EXPECT_EQ(whole, 20);
  end_group(server);
}

// One quick step of one string, STARTCLS on: what a caller receives of it.
const std::string kQuickSection = string_section(1, "Glow", 10, 5, {{"FG_YELLOW", "BG_BLUE"}});
const std::string kQuickBytes =
    "\x1b[2J" + step_bytes("\x1b[1;33m", "\x1b[44m", 5, 10, "Glow") + kEndBytes;

std::string quick_config(const std::string& com1) {
  return InstalledDoor::config("STRINGANZ=1\r\nSTARTCLS=Y\r\nCHARSET=CP437\r\n", com1,
                               kQuickSection);
}

// The line a host runs to write node 1's DORINFO1.DEF: the door takes the
// call on COM1 (here a pseudo-terminal), not as a local call as the
// example file's COM0 would.
TEST(HostGuide, TheDorinfoLineOfTheReadmePutsTheCallerOnTheNodesPort) {
  PtyCaller caller;
  const Bbs bbs(quick_config(caller.slave_path()));
  const auto lines = readme_lines("dorinfo-node");
  ASSERT_EQ(lines.size(), 1U) << "README: no dorinfo-node line";
  std::filesystem::remove(bbs.here("/bbs/node1/DORINFO1.DEF"));  // the line's own, alone
  ProcessOptions host;
  host.program = "/bin/sh";
  host.args = {"-euc", bbs.here(lines.front())};
  ASSERT_EQ(run_process(host).exit_code, 0) << lines.front();

  ProcessOptions door;
  door.program = bbs.here("/bbs/doors/glow/glow");
  door.args = {"-D", bbs.here("/bbs/node1/DORINFO1.DEF")};
  door.cwd = bbs.here("/bbs/node1");
  const ProcessResult r = run_process(door);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(caller.received_after_exit(), kQuickBytes);
  EXPECT_EQ(r.out, "Glow") << "the operator's screen, not the caller's line";
}

// The README's wrapper as a host's io: socket starts it, with the port of
// the host's server and the door file: the server receives the whole
// presentation on the connection, and the door ends well.
TEST(HostGuide, TheSocketWrapperOfTheReadmePutsTheDoorOnTheHostsConnection) {
  const Bbs bbs(quick_config("STDIO"));
  const auto lines = readme_lines("socket-wrapper");
  ASSERT_FALSE(lines.empty()) << "README: no socket-wrapper lines";
  std::string script;
  for (const auto& line : lines) script += bbs.here(line) + "\n";
  const std::string wrapper = bbs.dir().write("bbs/doors/glow/connect", script);
  ASSERT_EQ(::chmod(wrapper.c_str(), 0755), 0);

  const UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);

  ProcessOptions start;
  start.program = wrapper;
  start.args = {std::to_string(ntohs(address.sin_port)), bbs.here("/bbs/node1/DORINFO1.DEF")};
  start.cwd = bbs.here("/bbs/node1");
  Process door(start);
  pollfd waiting{listener.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 30000), 1) << "the wrapper did not connect";
  const UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(connection);
  std::string received;
  for (;;) {
    pollfd readable{connection.get(), POLLIN, 0};
    if (::poll(&readable, 1, 30000) != 1) break;
    char buffer[4096];
    const ssize_t n = ::read(connection.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, kQuickBytes);
  EXPECT_EQ(door.wait().exit_code, 0);
}

TEST(HostGuide, SshdAsTheReadmeWritesItShowsAUtf8CallerTheBlocks) {
  const passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr);
  const std::string user = me->pw_name;
  const Bbs bbs(glow_config("AUTO"));
  const auto node = readme_lines("sshd-node");
  ASSERT_FALSE(node.empty()) << "README: no sshd-node lines";

  // The keys and the configuration of this sshd alone.
  const TempDir& dir = bbs.dir();
  for (const char* key : {"host_key", "caller_key"}) {
    ProcessOptions keygen;
    keygen.program = "/usr/bin/ssh-keygen";
    keygen.args = {"-q", "-t", "ed25519", "-N", "", "-f", dir.file(key)};
    ASSERT_EQ(run_process(keygen).exit_code, 0) << key;
  }
  std::filesystem::copy_file(dir.file("caller_key.pub"), dir.file("authorized_keys"));
  const int port = free_port();
  std::string config = "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " +
                       dir.file("host_key") + "\nPidFile none\nAuthorizedKeysFile " +
                       dir.file("authorized_keys") +
                       "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                       "UsePAM no\nPermitRootLogin prohibit-password\n"
                       // The temporary folder lies under /tmp, which anyone may write.
                       "StrictModes no\nLogLevel ERROR\n";
  for (const auto& line : node)
    config += replaced(bbs.here(line), "User node1", "User " + user) + "\n";
  dir.write("sshd_config", config);
  // sshd running as root needs its empty privilege separation folder, which
  // Debian's service makes at boot.
  if (::geteuid() == 0) (void)::mkdir("/run/sshd", 0755);

  ProcessOptions daemon;
  daemon.program = "/usr/sbin/sshd";
  daemon.args = {"-D", "-e", "-f", dir.file("sshd_config")};
  Process sshd(daemon);
  ASSERT_TRUE(wait_for_listener(port)) << config;

  // The caller: Debian's ssh in a UTF-8 pane (LANG C.UTF-8), with Debian's
  // /etc/ssh/ssh_config, which sends LANG.
  TmuxSession ssh(
      {"/usr/bin/ssh", "-p", std::to_string(port), "-i", dir.file("caller_key"), "-o",
       "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
       "-o", "BatchMode=yes", "-o", "LogLevel=ERROR", user + "@127.0.0.1"},
      80, 25);
  const bool shown = ssh.wait_for_text(kBlocks, 30s);
  const VtermScreen screen = ssh.capture();
  EXPECT_TRUE(shown) << first_rows(screen);
  const std::u32string at_its_place = {U'\u2588', U'\u2588', U'\u2593', U'\u2593',
                                       U'\u2592', U'\u2592', U'\u2591', U'\u2591'};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(screen.cell(10 + i, 5).code_point, at_its_place[static_cast<std::size_t>(i)])
        << "column " << 10 + i << " of row 5:\n"
        << first_rows(screen);
  EXPECT_TRUE(ssh.wait_for_exit(30s).has_value()) << "the door ends, and the call with it";
  end_group(sshd);
}

}  // namespace
}  // namespace vorlix::testing
