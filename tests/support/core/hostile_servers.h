// Loopback servers that misbehave in the ways a connection flow must survive: one whose TCP
// connect never completes, and one that floods the client with PINGs while it reads nothing of
// what the client sends (so the client's answers block in send()).
#ifndef TARNWICK_TESTS_SUPPORT_HOSTILE_SERVERS_H
#define TARNWICK_TESTS_SUPPORT_HOSTILE_SERVERS_H

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {

using namespace std::chrono_literals;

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

}  // namespace tarnwick::test

#endif
