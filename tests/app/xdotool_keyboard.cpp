/*
 * Turns pointer and key actions into xdotool command lines and runs each as a separate process on
 * the private display. The actions only build arguments; run starts the process, waits for it to
 * end and throws when it fails or takes too long, so an action that returns has been carried out
 * by xdotool. window_names goes the same way but also collects the output and splits it into
 * lines. The object keeps nothing between calls but the display and its cookie file.
 */
#include "xdotool_keyboard.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarnwick::test {
namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr int kTimeoutTicks = 500;  // of 20 ms: no single tap or line takes ten seconds

// Our environment with DISPLAY and XAUTHORITY naming the private display and its cookie.
std::vector<std::string> environment_for(const std::string& display, const std::filesystem::path& authority) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The old entries are dropped because a lookup usually takes the first match, which would hide
    // the ones appended below. The equals sign is part of the prefix, so a variable such as
    // DISPLAY_SIZE is kept.
    if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("XAUTHORITY=", 0) != 0) env.push_back(text);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("XAUTHORITY=" + authority.string());
  return env;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

XdotoolKeyboard::XdotoolKeyboard(std::string display, std::filesystem::path authority)
    : display_(std::move(display)), authority_(std::move(authority)) {
  if (::access(kXdotool, X_OK) != 0)
    throw std::runtime_error(std::string(kXdotool) +
                             " is missing: install the Debian package xdotool (scripts/setup.sh)");
}

// No --sync: it waits for the pointer to move, forever when it already is there (a second tap
// on the same key). The X server takes the move and the click in the order sent.
void XdotoolKeyboard::tap(int x, int y) const {
  run({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void XdotoolKeyboard::double_tap(int x, int y) const {
  run({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2", "--delay", "80", "1"});
}

void XdotoolKeyboard::hold(int x, int y, std::chrono::milliseconds held) const {
  // The button stays down in the X server after this first process ends. The start of the second
  // one adds to the wait, so held is the least time, not the exact one.
  run({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
  std::this_thread::sleep_for(held);
  run({"mouseup", "1"});
}

void XdotoolKeyboard::right_click(int x, int y) const {
  run({"mousemove", std::to_string(x), std::to_string(y), "click", "3"});
}

// The double dash lets text begin with a dash without being read as an option. At 20 ms a
// character, the text must stay well below 500 characters to finish within the ten seconds of run.
void XdotoolKeyboard::type(const std::string& text) const { run({"type", "--delay", "20", "--", text}); }

void XdotoolKeyboard::press_return() const { run({"key", "Return"}); }

void XdotoolKeyboard::press(const std::string& keys) const { run({"key", keys}); }

std::vector<std::string> XdotoolKeyboard::window_names(const std::string& pattern, bool visible_only) const {
  // The %@ stands for every window the search found, so one process prints all the names, one to a
  // line.
  std::vector<std::string> search{"search", "--name", pattern, "getwindowname", "%@"};
  if (visible_only) search.insert(search.begin() + 1, "--onlyvisible");
  std::string output;
  run(search, &output, true);
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    const std::string name = output.substr(start, end == std::string::npos ? end : end - start);
    if (!name.empty()) names.push_back(name);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

void XdotoolKeyboard::run(std::vector<std::string> arguments, std::string* output,
                          bool allow_failure) const {
  // The path becomes argv[0] and the first word of the error messages. It goes in before the
  // pointers are taken, since argv points into these strings and they must not change afterwards.
  arguments.insert(arguments.begin(), kXdotool);
  std::vector<std::string> env = environment_for(display_, authority_);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int pipe_ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  }
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, kXdotool, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its copy of the write end, or the read loop below would never see
  // the end of the output.
  if (output != nullptr) ::close(pipe_ends[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + joined(arguments));
  int status = 0;
  for (int tick = 0; tick < kTimeoutTicks; ++tick) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (output != nullptr) {
        // The answer of a search is a few lines: it fits the pipe, so reading after the end is safe.
        char chunk[4096];
        for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) output->append(chunk, got);
        ::close(pipe_ends[0]);
      }
      // Death by a signal throws even with allow_failure, which excuses only a nonzero exit code.
      if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || allow_failure)) return;
      throw std::runtime_error(joined(arguments) + " failed");
    }
    ::usleep(20000);
  }
  // Out of time: the process is killed and then waited for, so that it leaves no zombie, and its
  // output is dropped unread.
  if (output != nullptr) ::close(pipe_ends[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  throw std::runtime_error(joined(arguments) + " did not finish");
}

}  // namespace tarnwick::test
