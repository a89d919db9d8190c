// Real loopback endpoints for the transport tests: a listening record on a free port, a port that
// refuses connections, a connected client/peer pair, and hand-built resolver lists.
#ifndef TARNWICK_TESTS_NET_LOOPBACK_H
#define TARNWICK_TESTS_NET_LOOPBACK_H

#include <netdb.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "net/tcp.h"

namespace tarnwick::test {

// The local port a socket is bound to.
int local_port(int fd);
// True when fd is an open descriptor.
bool descriptor_open(int fd);
// True when a connection waits to be accepted on the listening fd (checked without blocking).
bool connection_pending(int listening_fd);
// Reads until the peer closes; everything that arrived.
std::string read_to_end(int fd);

// A listening record from bind_tcp on 127.0.0.1 and a free port.
class Listener {
 public:
  Listener();
  ~Listener();
  Listener(const Listener &) = delete;
  Listener &operator=(const Listener &) = delete;
  network_t net{};
  int port = 0;
};

// A loopback port that is bound but not listening: a connect there is refused, and no other
// test can take the port while this object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort &) = delete;
  RefusingPort &operator=(const RefusingPort &) = delete;
  int port = 0;

 private:
  int fd_ = -1;
};

// The IRC engine's framing: CR LF, 8 KiB to start, 512-byte lines.
class IrcBuffer {
 public:
  IrcBuffer();
  ~IrcBuffer();
  IrcBuffer(const IrcBuffer &) = delete;
  IrcBuffer &operator=(const IrcBuffer &) = delete;
  // The next complete message with its CR LF, or "" when there is none.
  std::string take();
  buffer_t buffer{};
};

// A loopback port whose listening socket has a full backlog: a connect there is neither
// accepted nor refused, it waits (for minutes, by the system's own retries).
class FullBacklog {
 public:
  FullBacklog();
  ~FullBacklog();
  FullBacklog(const FullBacklog &) = delete;
  FullBacklog &operator=(const FullBacklog &) = delete;
  int port = 0;

 private:
  int listen_fd_ = -1;
  std::vector<int> fillers_;
};

// client connected by connect_tcp, peer accepted by accept_tcp on the other end.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
  Listener listener;
  network_t client{};
  network_t peer{};
};

// A resolver-style list of IPv4 loopback addresses, in the order given. A family of 0 builds
// an entry whose socket cannot be created.
class AddressList {
 public:
  struct Entry {
    int port;
    int family = AF_INET;
  };
  explicit AddressList(const std::vector<Entry> &entries);
  const addrinfo *head() const { return infos_.empty() ? nullptr : &infos_.front(); }

 private:
  std::vector<sockaddr_in> addresses_;
  std::vector<addrinfo> infos_;
};

}  // namespace tarnwick::test

#endif
