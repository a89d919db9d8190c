// What the user pastes into the real program on a private X display: text held on the X
// clipboard by another program (tests/app/clipboard_owner.cpp), pasted with Ctrl+V into the input
// line and sent with Enter. A line no IRC line can carry is refused with its reason, stays in the
// input line, and nothing of it reaches the server.
#include "program_runner.h"
#include "scripted_server.h"
#include "xdotool_keyboard.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>

extern char** environ;

namespace tarnwick::test {
namespace {

// The clipboard owner, started with text and stopped with the object.
class ClipboardOwner {
 public:
  explicit ClipboardOwner(const std::string& text) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string hex;
    for (unsigned char c : text) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    char platform_option[] = "-platform";
    char platform[] = "xcb";
    char* argv[] = {const_cast<char*>(CLIPBOARD_OWNER), platform_option, platform, hex.data(), nullptr};
    const int spawned = posix_spawn(&pid_, CLIPBOARD_OWNER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) pid_ = -1;
    owned_ = pid_ > 0 && read_owned(out[0]);
    close(out[0]);
  }
  ~ClipboardOwner() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  bool owned() const { return owned_; }

 private:
  static bool read_owned(int fd) {
    std::string said;
    char buffer[64];
    pollfd wait{fd, POLLIN, 0};
    while (said.find('\n') == std::string::npos && poll(&wait, 1, 10000) == 1) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    return said == "owned\n";
  }
  pid_t pid_ = -1;
  bool owned_ = false;
};

struct PasteCase {
  const char* description;
  std::string pasted;
  std::string dumped;  // the input line as the window dump writes it
  std::string reason;
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.description; }

const PasteCase kPasteCases[] = {
    {"NulCharacter", std::string("PRIVMSG #c :hello\0world", 23), "PRIVMSG #c :hello\\x00world",
     "not sent: the line holds a NUL character"},
    {"LineFeed", "PRIVMSG #c :one\nPRIVMSG #c :two", "PRIVMSG #c :one\\x0aPRIVMSG #c :two",
     "not sent: the line holds a line break"},
};

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PasteTest : public ::testing::TestWithParam<PasteCase> {
 protected:
  PasteTest() { display_.export_to_programs(XCB_ASAN_SUPPRESSIONS); }

  ::testing::AssertionResult shows(const std::function<bool(const WindowDump&)>& condition,
                                   const std::string& what) {
    last_ = program_->wait_dump(condition, 10s);
    if (last_ && condition(*last_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                         << (last_ ? last_->text : std::string("(no dump)"));
  }

  XvfbDisplay display_;  // first made, last stopped: the program must not outlive its display
  XdotoolKeyboard keyboard_{display_.name(), display_.authority()};
  ScriptedServer server_;
  ProgramFolder folder_;
  std::unique_ptr<RunningProgram> program_;
  std::optional<WindowDump> last_;
};

TEST_P(PasteTest, ALineNoIrcLineCanCarryIsRefusedWithItsReasonAndKept) {
  const PasteCase& c = GetParam();
  server_.add_script(welcome_script("me"));
  folder_.write("work.ini", profile_text(server_.port_text(), {{"connection/connect_on_startup", "1"}}));
  program_ = std::make_unique<RunningProgram>(folder_, std::vector<std::string>{"work.ini"}, "xcb");
  ASSERT_TRUE(shows([](const WindowDump& d) { return d.value("connected") == "1"; }, "the connection"));
  ClipboardOwner owner(c.pasted);
  ASSERT_TRUE(owner.owned());

  const auto input = last_->centre_on_screen("input");
  ASSERT_TRUE(input) << last_->text;
  keyboard_.tap((*input)[0], (*input)[1]);
  keyboard_.press("ctrl+v");
  const auto holds_paste = [&](const WindowDump& d) {
    const auto row = std::find_if(d.rows.begin(), d.rows.end(),
                                  [](const auto& r) { return !r.empty() && r[0] == "input"; });
    return row != d.rows.end() && row->back() == c.dumped;
  };
  ASSERT_TRUE(shows(holds_paste, "the pasted text in the input line"));
  keyboard_.press_return();

  ASSERT_TRUE(shows([&](const WindowDump& d) {
    const auto lines = d.lines_of(".status");
    return !lines.empty() && ends_with(lines.back(), "] " + c.reason);
  }, "the reason"));
  EXPECT_TRUE(holds_paste(*last_)) << last_->text;
  // Whatever the client sent before it answers this PING has arrived once the answer has.
  ASSERT_TRUE(server_.send_line("PING :after"));
  ASSERT_TRUE(server_.wait_for_line("PONG :after")) << server_.dump();
  for (const std::string& line : server_.texts())
    EXPECT_FALSE(line.starts_with("PRIVMSG")) << server_.dump();
}

INSTANTIATE_TEST_SUITE_P(Pastes, PasteTest, ::testing::ValuesIn(kPasteCases),
                         [](const auto& info) { return std::string(info.param.description); });

}  // namespace
}  // namespace tarnwick::test
