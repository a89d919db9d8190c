// The real program as a screen reader meets it: on a private X display, with a private session
// bus that carries an accessibility bus, connected to ngircd and in a channel. A small AT-SPI
// client (screen_reader.py, over Debian's gir1.2-atspi-2.0) reads its accessible tree.
#include "accessibility_bus.h"
#include "ngircd_server.h"
#include "private_bus.h"
#include "program_runner.h"
#include "xvfb_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarnwick::test {
namespace {

// What the AT-SPI client printed: a "role<TAB>name" line per accessible; empty when it failed.
std::vector<std::string> read_accessible_tree() {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string python = "/usr/bin/python3";
  std::string script = SCREEN_READER_SCRIPT;
  char* argv[] = {python.data(), script.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char bytes[4096];
  for (ssize_t got; spawned == 0 && (got = ::read(out[0], bytes, sizeof bytes)) > 0;)
    text.append(bytes, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool has(const std::vector<std::string>& tree, const std::string& line) {
  return std::find(tree.begin(), tree.end(), line) != tree.end();
}

class ScreenReader : public ::testing::Test {
 protected:
  // The program and the AT-SPI client find the display and the buses through the environment.
  // The bridge of Qt comes on when a screen reader says so on the bus; the environment says it.
  ScreenReader() {
    display_.export_to_programs(XCB_ASAN_SUPPRESSIONS);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
  }

  XvfbDisplay display_;  // first made, last stopped
  PrivateBus bus_;
  AccessibilityBus accessibility_{bus_.address()};
  NgircdServer server_;
};

TEST_F(ScreenReader, NamesEachViewAndNickListAfterItsConversation) {
  ASSERT_TRUE(accessibility_.started()) << AccessibilityBus::kLauncher << " (at-spi2-core) is missing";
  ProgramFolder folder;
  folder.write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"},
                                                             {"autojoin/channels", "#c"},
                                                             {"autojoin/delay", "0"}}));
  RunningProgram program(folder, {"work.ini"}, "xcb");
  const auto joined = program.wait_dump([](const WindowDump& d) {
    const auto nicks = d.nicks_of("#c");
    return std::find(nicks.begin(), nicks.end(), "@me") != nicks.end();
  });
  ASSERT_TRUE(joined && !joined->nicks_of("#c").empty())
      << (joined ? joined->text : std::string("(no dump)")) << server_.log();

  std::vector<std::string> tree;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!has(tree, "list\t#c members") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tree = read_accessible_tree();
  }
  std::string shown;
  for (const std::string& line : tree) shown += line + "\n";
  EXPECT_TRUE(has(tree, "text\t.status")) << shown;
  EXPECT_TRUE(has(tree, "text\t#c")) << shown;
  EXPECT_TRUE(has(tree, "list\t#c members")) << shown;
  EXPECT_FALSE(has(tree, "text\t")) << shown;
  EXPECT_FALSE(has(tree, "list\t")) << shown;
}

}  // namespace
}  // namespace tarnwick::test
