#include "hostile_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tarnwick::test {

namespace {

// A loopback listener on a free port; receive_buffer > 0 shrinks what accepted sockets take in.
int listen_loopback(int backlog, int &port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("hostile server: cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Starts a connect to port without waiting for it; the socket, or -1.
int start_connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
  return fd;
}

bool connected_within(int fd, std::chrono::milliseconds limit) {
  pollfd entry{fd, POLLOUT, 0};
  if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  return error == 0;
}

enum class Written { All, Stalled, Failed };

// Writes all of bytes unless the peer takes nothing for stall, or the link fails.
Written write_or_stall(int fd, const std::string &bytes, std::chrono::milliseconds stall) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd entry{fd, POLLOUT, 0};
    if (::poll(&entry, 1, static_cast<int>(stall.count())) <= 0) return Written::Stalled;
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno != EAGAIN) return Written::Failed;
    if (sent > 0) done += static_cast<std::size_t>(sent);
  }
  return Written::All;
}

}  // namespace

FullBacklogServer::FullBacklogServer() {
  listen_fd_ = listen_loopback(0, port_);
  // The queue takes a connection or two; the first that no longer completes shows it full.
  for (int i = 0; i < 16; ++i) {
    const int fd = start_connect(port_);
    fillers_.push_back(fd);
    if (!connected_within(fd, 200ms)) return;
  }
  throw std::runtime_error("hostile server: the accept queue never filled");
}

FullBacklogServer::~FullBacklogServer() {
  for (int fd : fillers_) ::close(fd);
  ::close(listen_fd_);
}

PingFloodServer::PingFloodServer(std::string nick) : nick_(std::move(nick)) {
  listen_fd_ = listen_loopback(1, port_, 4096);
  thread_ = std::thread([this] { serve(); });
}

PingFloodServer::~PingFloodServer() {
  stopping_.store(true);
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
}

void PingFloodServer::serve() {
  pollfd waiting{listen_fd_, POLLIN, 0};
  while (!stopping_.load() && ::poll(&waiting, 1, 100) == 0) {
  }
  if (stopping_.load()) return;
  const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  const std::string welcome = ":srv 001 " + nick_ + " :Welcome\r\n";
  // Long PINGs, so the answers fill the client's side of the link quickly.
  const std::string ping = "PING :" + std::string(400, 'p') + "\r\n";
  std::string burst;
  for (int i = 0; i < 64; ++i) burst += ping;
  Written written = write_or_stall(fd, welcome, 5s);
  while (written == Written::All && !stopping_.load()) written = write_or_stall(fd, burst, 1s);
  if (written == Written::Stalled) stuck_.store(true);
  if (written == Written::Failed) closed_.store(true);
  // Stuck: wait for the end, watching for the client's close (a readable end or a reset).
  while (!stopping_.load() && !closed_.load()) {
    pollfd entry{fd, POLLRDHUP, 0};
    if (::poll(&entry, 1, 50) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      closed_.store(true);
      break;
    }
  }
  ::close(fd);
}

namespace {

bool wait_for_flag(const std::atomic<bool> &flag, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!flag.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return flag.load();
}

}  // namespace

bool PingFloodServer::wait_until_client_stuck(std::chrono::milliseconds timeout) {
  return wait_for_flag(stuck_, timeout);
}

bool PingFloodServer::wait_for_client_close(std::chrono::milliseconds timeout) {
  return wait_for_flag(closed_, timeout);
}

}  // namespace tarnwick::test
