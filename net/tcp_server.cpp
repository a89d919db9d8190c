/*
 * Opens a listening IPv4 TCP socket and accepts connections from it, storing descriptor, host text
 * and port in a network_t in both cases. bind_tcp has to succeed first, because accept_tcp takes
 * its listening descriptor from that record. A record gets its descriptor only once every step has
 * succeeded; on a later failure the new descriptor is closed and -1 returned.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/tcp.h"
#include "net/tcp_connect.h"
#include "net/tcp_io.h"

using namespace tarnwick::net;

namespace {

// Binds and listens on fd; prints each step. 0, or -1 (the caller closes fd).
int bind_and_listen(int fd, const char *address, const char *port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(decimal_or_zero(port)));
  // A server restarted on its old port must not wait for the previous run's TIME_WAIT to end.
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (address == nullptr || ::inet_pton(AF_INET, address, &local.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
    report_failure("bind socket failed\n");
    return -1;
  }
  report_done("bind socket...done\n");
  if (::listen(fd, SOMAXCONN) != 0) {
    report_failure("listen failed\n");
    return -1;
  }
  report_done("listen...done\n");
  return 0;
}

}  // namespace

extern "C" {

int bind_tcp(network_t *net, const char *address, const char *port) {
  std::memset(net, 0, sizeof *net);
  const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    report_failure("create socket failed\n");
    return -1;
  }
  report_done("create socket...done\n");
  // strdup runs only after bind_and_listen returned 0, which rules out a null address. A failed
  // copy closes the listening socket just as a failed bind does.
  char *address_copy = bind_and_listen(fd, address, port) == 0 ? strdup(address) : nullptr;
  if (address_copy == nullptr) {
    ::close(fd);
    return -1;
  }
  net->host = address_copy;
  net->port = decimal_or_zero(port);
  net->socket = fd;
  return 0;
}

int accept_tcp(network_t *server, network_t *client) {
  sockaddr_in peer{};
  socklen_t peer_size = sizeof peer;
  int fd;
  // A signal that interrupts accept is not a failure, so the call is repeated.
  do {
    fd = ::accept(record_socket(server), reinterpret_cast<sockaddr *>(&peer), &peer_size);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    report_failure("accept failed: %d\n", errno);
    return -1;
  }
  char dotted[INET_ADDRSTRLEN] = {};
  char *host = ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted) ? strdup(dotted) : nullptr;
  if (host == nullptr) {
    ::close(fd);
    // ENOMEM is passed directly because close may have changed errno.
    report_failure("accept failed: %d\n", ENOMEM);
    return -1;
  }
  client->host = host;
  client->port = ntohs(peer.sin_port);
  client->socket = fd;
  return 0;
}

}  // extern "C"
