// Loopback servers that misbehave in the ways a connection flow must survive: one whose TCP
// connect never completes, one that floods the client with PINGs while it reads nothing of
// what the client sends (so the client's answers block in send()), and one that floods it with
// lines of its choosing while reading everything the client says.
#ifndef TARNWICK_TESTS_SUPPORT_HOSTILE_SERVERS_H
#define TARNWICK_TESTS_SUPPORT_HOSTILE_SERVERS_H

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {

using namespace std::chrono_literals;

// A loopback listener on a free port (into port); receive_buffer > 0 shrinks what accepted
// sockets take in. Throws std::runtime_error when it cannot listen.
int listen_loopback(int backlog, int &port, int receive_buffer = 0);

// A listening socket whose accept queue is full and never served: a new connection's handshake
// is never answered, so a client's connect() waits until its own limit.
class FullBacklogServer {
 public:
  FullBacklogServer();
  ~FullBacklogServer();
  FullBacklogServer(const FullBacklogServer &) = delete;
  FullBacklogServer &operator=(const FullBacklogServer &) = delete;
  std::string port_text() const { return std::to_string(port_); }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// Accepts one client, welcomes it as nick, then sends PINGs as fast as the client takes them and
// never reads a byte: the client's PONGs fill the link until the client blocks in send().
class PingFloodServer {
 public:
  explicit PingFloodServer(std::string nick = "me");
  ~PingFloodServer();
  PingFloodServer(const PingFloodServer &) = delete;
  PingFloodServer &operator=(const PingFloodServer &) = delete;
  std::string port_text() const { return std::to_string(port_); }

  // Waits until the client has stopped taking the PINGs (its reader is blocked in a send) for a
  // while; false when that did not happen in time.
  bool wait_until_client_stuck(std::chrono::milliseconds timeout = 20s);
  // Waits until the client has closed the connection (the server saw its end or a reset).
  bool wait_for_client_close(std::chrono::milliseconds timeout = 5s);

 private:
  void serve();
  int listen_fd_ = -1;
  int port_ = 0;
  std::string nick_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stuck_{false};
  std::atomic<bool> closed_{false};
  std::thread thread_;
};

// Accepts one client, welcomes it as nick, then sends line(0) to line(count - 1) (CR LF added) as
// fast as the client takes them and keeps the link open after. Everything the client sends is
// read at once, so the client is never held up by its own sends.
class FloodServer {
 public:
  FloodServer(std::function<std::string(int)> line, int count, std::string nick = "me");
  ~FloodServer();
  FloodServer(const FloodServer &) = delete;
  FloodServer &operator=(const FloodServer &) = delete;
  std::string port_text() const { return std::to_string(port_); }

  // Waits until at least n lines of the flood have gone out.
  bool wait_until_sent(int n, std::chrono::milliseconds timeout = 60s);
  int sent() const { return sent_.load(); }
  // Waits until the client has sent a line that begins with prefix.
  bool wait_for_client_line(const std::string &prefix, std::chrono::milliseconds timeout = 5s);
  bool wait_for_client_close(std::chrono::milliseconds timeout = 5s);

 private:
  void serve();
  bool read_client(int fd);
  std::function<std::string(int)> line_;
  int count_;
  std::string nick_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> closed_{false};
  std::atomic<int> sent_{0};
  mutable std::mutex received_lock_;
  std::string received_;  // every byte the client sent
  std::thread thread_;
};

}  // namespace tarnwick::test

#endif
