#include "ngircd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

constexpr const char *kNgircd = "/usr/sbin/ngircd";

// A port that was free a moment ago; ngircd may still lose it to a parallel test, so the start
// is retried on another one.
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
// against another test's server that took the port before ngircd could bind it (ngircd then only
// logs the failure and serves its other port), and the tests would talk to that stranger.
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

std::string make_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-ngircd-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("ngircd fixture: mkdtemp failed");
  // Run as root, ngircd drops to the user nobody, who must still read the configuration and
  // write the pid file.
  ::chmod(pattern.c_str(), 0777);
  return pattern;
}

bool wants_tls(const NgircdOptions &options) {
  return !options.tls_certificate.empty() && !options.tls_key.empty();
}

std::string configuration(const std::string &folder, int port, int tls_port, const NgircdOptions &options) {
  std::ostringstream text;
  text << "[Global]\n"
       << "  Name = " << NgircdServer::kServerName << "\n"
       << "  Info = Tarnwick test server\n"
       << "  Listen = 127.0.0.1\n"
       << "  Ports = " << port << "\n"
       << "  MotdPhrase = \"Tarnwick test server\"\n"
       << "  PidFile = " << folder << "/ngircd.pid\n"
       << "[Limits]\n"
       << "  MaxConnectionsIP = 0\n"
       << "  MaxJoins = 0\n"
       << "  MaxNickLength = 30\n"
       // Penalties would throttle a client to a few commands per second.
       << "  MaxPenaltyTime = 0\n"
       << "  PingTimeout = " << options.ping_timeout << "\n"
       << "  PongTimeout = " << options.pong_timeout << "\n"
       << "[Options]\n"
       << "  PAM = no\n"
       << "  Ident = no\n"
       << "  DNS = no\n";
  if (wants_tls(options))
    text << "[SSL]\n"
         << "  CertFile = " << options.tls_certificate << "\n"
         << "  KeyFile = " << options.tls_key << "\n"
         << "  Ports = " << tls_port << "\n";
  return text.str();
}

}  // namespace

NgircdServer::NgircdServer(NgircdOptions options) {
  if (::access(kNgircd, X_OK) != 0) throw std::runtime_error("ngircd fixture: /usr/sbin/ngircd missing");
  folder_ = make_folder();
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start_on(free_loopback_port(), wants_tls(options) ? free_loopback_port() : 0, options)) return;
  const std::string output = log();
  std::filesystem::remove_all(folder_);
  throw std::runtime_error("ngircd fixture: ngircd did not start:\n" + output);
}

NgircdServer::~NgircdServer() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool NgircdServer::start_on(int port, int tls_port, const NgircdOptions &options) {
  if (port == 0 || (wants_tls(options) && (tls_port == 0 || tls_port == port))) return false;
  const std::string config = folder_ + "/ngircd.conf";
  {
    std::ofstream file(config, std::ios::trunc);
    file << configuration(folder_, port, tls_port, options);
  }
  ::chmod(config.c_str(), 0644);
  const std::string log_file = folder_ + "/ngircd.log";
  const int log_fd = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(log_fd, STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
    ::execl(kNgircd, kNgircd, "-n", "-f", config.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  if (log_fd >= 0) ::close(log_fd);
  if (pid_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (listens_on(pid_, port) && (tls_port == 0 || listens_on(pid_, tls_port))) {
      port_ = port;
      tls_port_ = tls_port;
      return true;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  stop();
  return false;
}

void NgircdServer::freeze() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void NgircdServer::thaw() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void NgircdServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);  // a frozen server would never see the SIGTERM
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string NgircdServer::log() const {
  std::ifstream file(folder_ + "/ngircd.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace tarnwick::test
