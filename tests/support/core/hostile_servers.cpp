/*
 * Plays awkward TCP peers on loopback for client tests. Each constructor opens a listener; the two
 * flooding servers then start a thread whose serve() accepts one client and runs it until the
 * client goes or stopping_ is set. That thread reports through atomics and a locked string, which
 * the wait methods poll from the caller's thread until a deadline. Destruction sets the flag,
 * wakes and joins the thread, and only then closes the listener.
 */
#include "hostile_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tarnwick::test {

int listen_loopback(int backlog, int &port, int receive_buffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before listen(), because accepted sockets inherit the listener's buffer size.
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

namespace {

// Starts a connect to port without waiting for it; the socket, or -1.
int start_connect(int port) {
  // Non-blocking, so connect() returns while the handshake is pending; its result is dropped
  // because connected_within() asks for the outcome.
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
  // A refused connect also makes the socket writable, so only SO_ERROR tells success from failure.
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
    // The limit starts again on each pass: a peer that keeps taking a few bytes never counts as
    // stalled.
    if (::poll(&entry, 1, static_cast<int>(stall.count())) <= 0) return Written::Stalled;
    // The accepted socket is blocking, so without MSG_DONTWAIT a full link could hold send() past
    // the limit. MSG_NOSIGNAL makes a broken link an error return instead of a SIGPIPE.
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno != EAGAIN) return Written::Failed;
    if (sent > 0) done += static_cast<std::size_t>(sent);
  }
  return Written::All;
}

// Ends a server's thread (which watches stopping) and its listener.
void stop_serving(std::atomic<bool> &stopping, int listen_fd, std::thread &thread) {
  // The flag goes first, so that accept_one(), woken by shutdown(), sees it and gives up. Joining
  // before close() keeps the descriptor from being reused while the thread still uses it.
  stopping.store(true);
  ::shutdown(listen_fd, SHUT_RDWR);
  thread.join();
  ::close(listen_fd);
}

// Accepts the first client unless stopping is set first; its socket, or -1.
int accept_one(int listen_fd, const std::atomic<bool> &stopping) {
  pollfd waiting{listen_fd, POLLIN, 0};
  while (!stopping.load() && ::poll(&waiting, 1, 100) == 0) {
  }
  if (stopping.load()) return -1;
  return ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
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
  // The small receive buffer lets fewer unread PONGs fill the link.
  listen_fd_ = listen_loopback(1, port_, 4096);
  thread_ = std::thread([this] { serve(); });
}

PingFloodServer::~PingFloodServer() { stop_serving(stopping_, listen_fd_, thread_); }

void PingFloodServer::serve() {
  const int fd = accept_one(listen_fd_, stopping_);
  if (fd < 0) return;
  const std::string welcome = ":srv 001 " + nick_ + " :Welcome\r\n";
  // Long PINGs, so the answers fill the client's side of the link quickly.
  const std::string ping = "PING :" + std::string(400, 'p') + "\r\n";
  std::string burst;
  // Each PING is 6 + 400 + 2 = 408 bytes, so a burst is 26112 bytes.
  for (int i = 0; i < 64; ++i) burst += ping;
  Written written = write_or_stall(fd, welcome, 5s);
  while (written == Written::All && !stopping_.load()) written = write_or_stall(fd, burst, 1s);
  if (written == Written::Stalled) stuck_.store(true);
  if (written == Written::Failed) closed_.store(true);
  // Stuck: wait for the end, watching for the client's close (a readable end or a reset).
  while (!stopping_.load() && !closed_.load()) {
    // POLLIN would stay ready, as the PONGs are left unread, and the loop would spin; POLLRDHUP
    // reports the close without reading.
    pollfd entry{fd, POLLRDHUP, 0};
    if (::poll(&entry, 1, 50) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      closed_.store(true);
      break;
    }
  }
  ::close(fd);
}

FloodServer::FloodServer(std::function<std::string(int)> line, int count, std::string nick)
    : line_(std::move(line)), count_(count), nick_(std::move(nick)) {
  listen_fd_ = listen_loopback(1, port_);
  thread_ = std::thread([this] { serve(); });
}

FloodServer::~FloodServer() { stop_serving(stopping_, listen_fd_, thread_); }

// False once the client has closed the link or it failed.
bool FloodServer::read_client(int fd) {
  char bytes[4096];
  const ssize_t got = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
  if (got == 0 || (got < 0 && errno != EAGAIN)) return false;
  if (got > 0) {
    std::lock_guard guard(received_lock_);
    received_.append(bytes, static_cast<std::size_t>(got));
  }
  return true;
}

void FloodServer::serve() {
  const int fd = accept_one(listen_fd_, stopping_);
  if (fd < 0) return;
  std::string out = ":srv 001 " + nick_ + " :Welcome\r\n";
  std::size_t done = 0;
  int next = 0;
  int queued = 0;  // lines in out
  while (!stopping_.load()) {
    // A batch counts as sent only once its last byte is handed to the kernel. The welcome goes out
    // with queued at 0, so it is not counted. With count_ 600 the batches are 256, 256 and 88, and
    // sent_ goes 256, 512, 600.
    if (done == out.size()) {
      sent_.fetch_add(queued);
      out.clear();
      done = 0;
      for (queued = 0; queued < 256 && next < count_; ++queued) out += line_(next++) + "\r\n";
    }
    // With nothing left to send, POLLOUT would be ready on every pass, so only input is watched.
    pollfd entry{fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&entry, 1, 50) <= 0) continue;
    if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !read_client(fd)) break;
    if ((entry.revents & POLLOUT) == 0) continue;
    const ssize_t wrote =
        ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote < 0 && errno != EAGAIN) break;
    if (wrote > 0) done += static_cast<std::size_t>(wrote);
  }
  // Leaving by break means the client went or the link failed; an end asked for by stopping_ is
  // not a client close.
  closed_.store(!stopping_.load());
  ::close(fd);
}

bool FloodServer::wait_for_client_line(const std::string &prefix, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // The newline put before both strings ties the match to the start of a line, the first included:
  // PONG is not found in "PRIVMSG #c :PONG". The line need not be complete yet.
  const std::string wanted = "\n" + prefix;
  for (;;) {
    {
      std::lock_guard guard(received_lock_);
      if (("\n" + received_).find(wanted) != std::string::npos) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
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

// sent_ moves a batch at a time: with count_ 600, waiting for 300 lasts until 512. An n above
// count_ runs to the timeout and gives false.
bool FloodServer::wait_until_sent(int n, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (sent_.load() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return sent_.load() >= n;
}

bool FloodServer::wait_for_client_close(std::chrono::milliseconds timeout) {
  return wait_for_flag(closed_, timeout);
}

}  // namespace tarnwick::test
