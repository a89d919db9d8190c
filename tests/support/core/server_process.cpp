#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace tarnwick::test {

namespace {

using namespace std::chrono_literals;

// Socket inodes of the loopback listeners on port, from the kernel's table of TCP sockets.
std::set<std::string> loopback_listeners(int port) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", static_cast<unsigned>(port));
  constexpr const char *kListening = "0A";
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/tcp");
  std::string row;
  std::getline(table, row);  // the column names
  while (std::getline(table, row)) {
    std::istringstream fields(row);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeouts, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeouts >> inode;
    if (local == wanted && state == kListening) inodes.insert(inode);
  }
  return inodes;
}

// True once process pid itself listens on the loopback port. A connect alone would also succeed
// against another test's server that took the port before ours could bind it (a server then
// only logs the failure and goes on), and the tests would talk to that stranger.
bool listens_on(pid_t pid, int port) {
  const std::set<std::string> listeners = loopback_listeners(port);
  if (listeners.empty()) return false;
  std::error_code error;
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto &entry : std::filesystem::directory_iterator(descriptors, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    constexpr std::string_view kSocket = "socket:[";
    if (error || !target.starts_with(kSocket)) continue;
    if (listeners.count(target.substr(kSocket.size(), target.size() - kSocket.size() - 1)) != 0) return true;
  }
  return false;
}

}  // namespace

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

ServerFolder::ServerFolder(const std::string &prefix)
    : path_((std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string()) {
  if (::mkdtemp(path_.data()) == nullptr) throw std::runtime_error(prefix + ": mkdtemp failed");
  ::chmod(path_.c_str(), 0777);
}

ServerFolder::~ServerFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool ServerProcess::start(const std::string &program, const std::vector<std::string> &arguments,
                          const std::string &log_file) {
  stop();
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  const int log_fd = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = ::fork();
  if (pid_ == 0) {
    // InspIRCd with its TLS module crashes as SIGTERM ends it: its core would land in the
    // test's working folder.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::dup2(log_fd, STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (log_fd >= 0) ::close(log_fd);
  return pid_ > 0;
}

bool ServerProcess::wait_listening(const std::vector<int> &ports, std::chrono::milliseconds timeout,
                                   const std::function<bool()> &given_up) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    bool all = true;
    for (const int port : ports) all = all && listens_on(pid_, port);
    if (all) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (given_up && given_up()) break;
    std::this_thread::sleep_for(20ms);
  }
  stop();
  return false;
}

void ServerProcess::signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

void ServerProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);  // a stopped child would never see the SIGTERM
  ::kill(pid_, SIGTERM);
  // A server that hangs on its way out must not hang the test with it.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
}

std::string read_text_file(const std::string &path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace tarnwick::test
