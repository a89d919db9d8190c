/*
 * Plays server lines to a client over a loopback socket, plain or TLS, and times its answers. The
 * caller's thread accepts, sends and waits, while a reader thread splits what the client sends
 * into lines and wakes the waiting side. The two share the lines and the flag for a departed
 * client under one mutex. Registration comes before other bursts and ends with a burst of its own.
 */
#include "flood_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tarnwick::flood {

// The port is left zero so that the system picks a free one, which getsockname reads back. The
// certificate is kept by pointer and must live until the client is accepted.
FloodServer::FloodServer(const ServerCertificate *tls) : certificate_(tls) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
      ::listen(listen_fd_, 4) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
    // A constructor that throws gets no destructor call, so the socket is closed here.
    if (listen_fd_ >= 0) ::close(listen_fd_);
    throw std::runtime_error("flood server: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
}

FloodServer::~FloodServer() {
  // The shutdown ends the reader's receive; joining it before the close keeps it from using a
  // closed or reused descriptor.
  hang_up();
  if (reader_.joinable()) reader_.join();
  if (client_fd_ >= 0) ::close(client_fd_);
  ::close(listen_fd_);
}

bool FloodServer::accept_and_register(const std::string &nick, std::chrono::seconds timeout, const std::string &offer) {
  pollfd waiting{listen_fd_, POLLIN, 0};
  const int ms = static_cast<int>(std::chrono::milliseconds(timeout).count());
  // poll limits the wait, which accept4 on this blocking socket would not.
  if (::poll(&waiting, 1, ms) != 1) return false;
  client_fd_ = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client_fd_ < 0) return false;
  const int on = 1;
  ::setsockopt(client_fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Set before the reader starts, because receive() picks the link by tls_ without a lock.
  if (certificate_ != nullptr && (tls_ = tls_accept(client_fd_, *certificate_)) == nullptr) return false;
  reader_ = std::thread([this] { read_client(); });
  // The time starts anew here and again in the final burst: with 30 s, the waits for connection,
  // registration lines and PONG can reach 90 s together.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (wait_for_line("USER ", deadline).empty()) return false;
  if (!offer.empty()) {
    if (!send_all(":flood.test CAP * LS :" + offer + "\r\n")) return false;
    const std::string request = wait_for_line("CAP REQ :", deadline);
    // The prefix has 9 characters, so "CAP REQ :server-time" is acknowledged with "server-time".
    if (request.empty() || !send_all(":flood.test CAP * ACK :" + request.substr(9) + "\r\n")) return false;
    if (wait_for_line("CAP END", deadline).empty()) return false;
  }
  return burst(":flood.test 001 " + nick + " :Welcome to the flood " + nick + "\r\n", timeout).count() >= 0;
}

std::chrono::nanoseconds FloodServer::burst(const std::string &bytes, std::chrono::seconds timeout) {
  // A new number each time, so a late PONG to an earlier burst cannot end this wait.
  const std::string token = "flood" + std::to_string(++tokens_);
  const auto start = std::chrono::steady_clock::now();
  if (!send_all(bytes + "PING :" + token + "\r\n")) return std::chrono::nanoseconds(-1);
  if (!wait_for_pong(token, start + timeout)) return std::chrono::nanoseconds(-1);
  return std::chrono::steady_clock::now() - start;
}

bool FloodServer::send_all(const std::string &bytes) {
  if (tls_ != nullptr) return tls_send_all(*tls_, bytes.data(), bytes.size());
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed connection an error return instead of a SIGPIPE that would end
    // the program.
    const ssize_t n = ::send(client_fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string FloodServer::wait_for_line(const std::string &prefix, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  std::string found;
  // The search covers the lines from the start, so one that arrived before the call counts; the
  // latest match is returned.
  changed_.wait_until(lock, deadline, [&] {
    for (const std::string &line : lines_)
      if (line.starts_with(prefix)) found = line;
    return !found.empty() || client_gone_;
  });
  return found;
}

bool FloodServer::wait_for_pong(const std::string &token, std::chrono::steady_clock::time_point deadline) {
  const std::string wanted = "PONG :" + token;
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline, [&] {
    // Lines already passed over are not compared again; the matching line itself stays next in
    // turn.
    for (; pongs_seen_ < lines_.size(); ++pongs_seen_)
      if (lines_[pongs_seen_] == wanted) return true;
    // This also ends the wait with true, which the test after it turns into false.
    return client_gone_;
  }) && !client_gone_;
}

void FloodServer::read_client() {
  std::string pending;
  char chunk[4096];
  for (;;) {
    // Received outside the lock, so the other thread can get at the lines while the client is
    // silent.
    const long n = receive(chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (n <= 0) {
      client_gone_ = true;
      changed_.notify_all();
      return;
    }
    // A line may arrive in pieces: "PONG :flo" stays in pending until "od1" and CR LF complete it.
    pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2))
      lines_.push_back(pending.substr(0, end));
    changed_.notify_all();
  }
}

long FloodServer::receive(char *chunk, std::size_t size) {
  if (tls_ != nullptr) return tls_receive(*tls_, chunk, size);
  return ::recv(client_fd_, chunk, size, 0);
}

std::vector<std::string> FloodServer::client_lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void FloodServer::hang_up() {
  if (client_fd_ >= 0) ::shutdown(client_fd_, SHUT_RDWR);
}

}  // namespace tarnwick::flood
