#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace tarnwick::test {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kStartTimeoutMs = 10000;

void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, &status, WNOHANG) != 0) return;
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

// Reads what Xvfb writes to its -displayfd: the display number and a newline, once it accepts
// clients. Empty when it ended or took too long.
std::string read_display_number(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (number.empty() || number.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return {};
    char bytes[16];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got <= 0) return {};
    number.append(bytes, static_cast<std::size_t>(got));
  }
  number.pop_back();
  return number;
}

// An X authority file with one MIT-MAGIC-COOKIE-1 entry of family "wild" and no display number:
// the clients use it whatever number Xvfb picks, and Xvfb accepts the cookie of every entry.
void write_authority(const std::filesystem::path& path) {
  const std::string protocol = "MIT-MAGIC-COOKIE-1";
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 16; ++i) cookie.push_back(static_cast<char>(random() & 0xff));
  std::string entry = {'\xff', '\xff', 0, 0, 0, 0};  // family wild, no address, no number
  for (const std::string& field : {protocol, cookie}) {  // each: its length (big-endian), itself
    entry.push_back(static_cast<char>(field.size() >> 8));
    entry.push_back(static_cast<char>(field.size() & 0xff));
    entry += field;
  }
  std::ofstream out(path, std::ios::binary);
  out << entry;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  if (::access(kXvfb, X_OK) != 0)
    throw std::runtime_error(std::string(kXvfb) + " is missing: install the Debian package xvfb (scripts/setup.sh)");
  std::string folder = (std::filesystem::temp_directory_path() / "tarnwick-xvfb-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
  try {
    write_authority(authority());
    start();
  } catch (...) {
    std::filesystem::remove_all(folder_);
    throw;
  }
}

XvfbDisplay::~XvfbDisplay() {
  stop(pid_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void XvfbDisplay::start() {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Xvfb writes the number to the descriptor it is given, so the pipe's end is handed over as 3.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {kXvfb,    "-displayfd", "3",      "-auth",       authority().string(),
                                   "-nolisten", "tcp",      "-screen", "0",           "1024x768x24",
                                   "-nocursor"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = ::posix_spawn(&pid_, kXvfb, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  if (spawned != 0) {
    ::close(ready[0]);
    throw std::runtime_error(std::string("cannot start ") + kXvfb);
  }
  const std::string number = read_display_number(ready[0]);
  ::close(ready[0]);
  if (number.empty()) {
    stop(pid_);
    throw std::runtime_error("Xvfb did not come up");
  }
  name_ = ":" + number;
}

void XvfbDisplay::export_to_programs(const std::string& asan_suppressions) const {
  ::setenv("DISPLAY", name_.c_str(), 1);
  ::setenv("XAUTHORITY", authority().c_str(), 1);
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string with_suppressions = options ? std::string(options) + ":" : std::string();
  with_suppressions += "suppressions=" + asan_suppressions;
  ::setenv("ASAN_OPTIONS", with_suppressions.c_str(), 1);
}

}  // namespace tarnwick::test
