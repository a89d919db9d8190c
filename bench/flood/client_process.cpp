#include "client_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarnwick::flood {
namespace {

std::filesystem::path make_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-flood-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("flood: no temporary folder");
  return pattern;
}

// A hard link where the file system allows it (fast, no space), else a copy.
void place_binary(const std::filesystem::path &binary, const std::filesystem::path &target) {
  std::error_code error;
  std::filesystem::create_hard_link(binary, target, error);
  if (error) std::filesystem::copy_file(binary, target);
}

void write_profile(const std::filesystem::path &file, int port, const std::string &nick,
                   const std::string &server_keys) {
  std::ofstream out(file, std::ios::binary);
  out << "[server]\nhost=127.0.0.1\nport=" << port << "\npass=\n" << server_keys << "[client]\nuser=flood\nname=Flood Test\n"
      << "nick=" << nick << "\nperform=\n[autojoin]\nchannels=\ndelay=0\n[connection]\n"
      << "connect_on_startup=1\nreconnect_retries=0\n[messages]\npart=\nkick=\nquit=done\n"
      << "[miscellaneous]\nencoding=1\nbubble=0\nsounds=0\nled_number=-1\nled_interval=0\n";
}

double kib_field(const std::string &status, const std::string &key) {
  const auto at = status.find(key + ":");
  if (at == std::string::npos) return 0;
  return std::strtod(status.c_str() + at + key.size() + 1, nullptr) / 1024.0;
}

}  // namespace

std::filesystem::path client_binary() {
  if (const char *set = std::getenv("TARNWICK_CLIENT"); set != nullptr && *set != '\0') return set;
  return TARNWICK_CLIENT_BINARY;
}

ClientProcess::ClientProcess(const std::filesystem::path &binary, int port, const std::string &nick,
                             const std::string &server_keys)
    : folder_(make_folder()) {
  const auto program = folder_ / "tarnwick";
  place_binary(binary, program);
  write_profile(folder_ / "flood.ini", port, nick, server_keys);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("flood: fork failed");
  if (pid_ == 0) {
    // A group of its own, so that the end reaches the client under a profiler's wrapper too.
    ::setpgid(0, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The one-window lock lives there: runs on a shared machine (or side by side) must not
    // refuse each other's clients.
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    // No bubbles: without a session bus the notifications have nowhere to go.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // A profiler to run the client under (heaptrack, perf record ...): its figures then are the
    // profiler's process, not the client's.
    if (const char *wrap = std::getenv("TARNWICK_CLIENT_WRAPPER"); wrap != nullptr && *wrap != '\0') {
      const std::string command = std::string(wrap) + " \"$0\" flood.ini";
      ::execl("/bin/sh", "sh", "-c", command.c_str(), program.c_str(), static_cast<char *>(nullptr));
    }
    ::execl(program.c_str(), program.c_str(), "flood.ini", static_cast<char *>(nullptr));
    ::_exit(127);
  }
}

ClientProcess::~ClientProcess() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool ClientProcess::alive() {
  int status = 0;
  return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
}

ClientUsage ClientProcess::usage() const {
  ClientUsage usage;
  std::ifstream stat_file("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  // Fields after the command's closing bracket: state is field 3, utime 14, stime 15.
  if (const auto close = stat.rfind(')'); close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
      if (index >= 14) ticks += std::strtod(field.c_str(), nullptr);
    usage.cpu_seconds = ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  std::ifstream status_file("/proc/" + std::to_string(pid_) + "/status");
  const std::string status((std::istreambuf_iterator<char>(status_file)), std::istreambuf_iterator<char>());
  usage.peak_mib = kib_field(status, "VmHWM");
  usage.resident_mib = kib_field(status, "VmRSS");
  return usage;
}

double ClientProcess::window_thread_cpu_seconds() const {
  const std::string id = std::to_string(pid_);
  std::ifstream schedstat("/proc/" + id + "/task/" + id + "/schedstat");
  double nanoseconds = 0;
  schedstat >> nanoseconds; // the first field: time spent running
  return nanoseconds / 1e9;
}

ThreadSwitches ClientProcess::thread_switches() const {
  ThreadSwitches switches;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream file(task.path() / "status");
    long long total = 0;
    for (std::string line; std::getline(file, line);)
      if (line.find("ctxt_switches:") != std::string::npos)
        total += std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
    switches[std::strtol(task.path().filename().c_str(), nullptr, 10)] = total;
  }
  return switches;
}

long long wakeups_between(const ThreadSwitches &before, const ThreadSwitches &after) {
  long long wakeups = 0;
  for (const auto &[thread, count] : after) {
    const auto was = before.find(thread);
    wakeups += count - (was != before.end() ? was->second : 0);
  }
  return wakeups;
}

double ClientProcess::stop() {
  if (pid_ <= 0) return 0;
  const auto start = std::chrono::steady_clock::now();
  // SIGTERM closes the window as its close button does; a client that does not go is killed.
  ::kill(-pid_, SIGTERM);
  int status = 0;
  // A profiler writes its findings at the end; the client alone gets five seconds.
  const bool wrapped = std::getenv("TARNWICK_CLIENT_WRAPPER") != nullptr;
  for (int i = 0; i < (wrapped ? 120000 : 5000); ++i) {
    if (::waitpid(pid_, &status, WNOHANG) != 0) {
      pid_ = -1;
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

}  // namespace tarnwick::flood
