#include "xdotool_keyboard.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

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

void XdotoolKeyboard::tap(int x, int y) const {
  run({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

void XdotoolKeyboard::type(const std::string& text) const { run({"type", "--delay", "20", "--", text}); }

void XdotoolKeyboard::press_return() const { run({"key", "Return"}); }

void XdotoolKeyboard::run(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), kXdotool);
  std::vector<std::string> env = environment_for(display_, authority_);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, kXdotool, nullptr, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start " + joined(arguments));
  int status = 0;
  for (int tick = 0; tick < kTimeoutTicks; ++tick) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
      throw std::runtime_error(joined(arguments) + " failed");
    }
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  throw std::runtime_error(joined(arguments) + " did not finish");
}

}  // namespace tarnwick::test
