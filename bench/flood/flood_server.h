// The server side of the end-to-end flood: a loopback IRC server for one client at a time that
// registers it, plays bursts of lines and measures, with a PING of a fresh token after each burst,
// how long the client took to work through them (the burst is processed when the PONG arrives).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "flood_tls.h"

namespace tarnwick::flood {

// A certificate and its key, PEM files, for a server that speaks TLS.
struct ServerCertificate {
  std::string certificate;
  std::string key;
};

class FloodServer {
 public:
  // Listens on a free loopback port; throws std::runtime_error when it cannot. With a
  // certificate, every accepted client is served over TLS.
  explicit FloodServer(const ServerCertificate *tls = nullptr);
  ~FloodServer();
  FloodServer(const FloodServer &) = delete;
  FloodServer &operator=(const FloodServer &) = delete;

  int port() const { return port_; }

  // Accepts the client and answers its registration with a welcome to nick, then waits for the
  // first PONG so that the client's reader runs. With an offer, its CAP LS is answered with it
  // and its request acknowledged whole before the welcome. false after timeout.
  bool accept_and_register(const std::string &nick, std::chrono::seconds timeout, const std::string &offer = {});

  // Sends the bytes and then "PING :<fresh token>"; returns the wall time until the client's
  // PONG of that token, or a negative duration when the client never answered (or left).
  std::chrono::nanoseconds burst(const std::string &bytes, std::chrono::seconds timeout);

  // Sends the bytes without waiting for anything; false when the client has gone.
  bool send(const std::string &bytes) { return send_all(bytes); }

  // Every line the client sent, for a look when something went wrong.
  std::vector<std::string> client_lines() const;

  // Ends the connection from the server's side.
  void hang_up();

 private:
  bool send_all(const std::string &bytes);
  void read_client();
  // One receive of the plain or TLS link: the count, 0 when it ended.
  long receive(char *chunk, std::size_t size);
  // Waits for a client line that begins with prefix; the line, or empty after deadline or when
  // the client left.
  std::string wait_for_line(const std::string &prefix, std::chrono::steady_clock::time_point deadline);
  bool wait_for_pong(const std::string &token, std::chrono::steady_clock::time_point deadline);

  int listen_fd_ = -1;
  int client_fd_ = -1;
  int port_ = 0;
  std::uint64_t tokens_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::size_t pongs_seen_ = 0;  // lines before this index hold no awaited PONG
  bool client_gone_ = false;
  std::thread reader_;
  std::unique_ptr<TlsEnd, TlsEndDeleter> tls_;
  const ServerCertificate *certificate_ = nullptr;
};

}  // namespace tarnwick::flood
