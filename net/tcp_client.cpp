/*
 * Opens the client side of a TCP connection and closes a record's socket. connect_tcp fixes one
 * deadline, resolves the host under it, then walks the resolved addresses with whatever time is
 * left, so a slow lookup shortens the connects. Each attempt uses a non-blocking socket so that
 * the wait can end at the deadline or on wake_fd, and a connected one is switched back to
 * blocking. The record is filled last, once the socket and the host copy both exist; its host
 * pointer is what tells close_tcp that there is something to close.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "net/tcp.h"
#include "net/tcp_connect.h"
#include "net/tcp_io.h"
#include "net/tcp_limits.h"
#include "net/tcp_lookup.h"
#include "net/tls.h"

namespace tarnwick::net {

namespace {

enum class Attempt { connected, refused, out_of_time, no_socket };

// A socket turns writable when its connect ends either way, so only SO_ERROR tells success from
// failure. Reading it also clears it.
bool socket_error_is_clear(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// The connected socket is handed on blocking, as every other step expects it.
bool make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// One address: a non-blocking connect, waited for until deadline or the wake-up. *fd_out is
// the connected socket.
Attempt try_address(const addrinfo *address, Clock::time_point deadline, int wake_fd, int *fd_out) {
  const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address->ai_protocol);
  if (fd < 0) return Attempt::no_socket;
  Attempt outcome = Attempt::refused;
  if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
    outcome = Attempt::connected;
  } else if (errno == EINPROGRESS || errno == EINTR) {
    // An interrupted connect goes on in the background just as one in progress does, so both are
    // waited for rather than called again.
    const Readiness ready = wait_until_ready(fd, POLLOUT, deadline, wake_fd);
    if (ready == Readiness::ready && socket_error_is_clear(fd)) outcome = Attempt::connected;
    // Being woken ends the walk just as the deadline does, while a failed wait or a socket error
    // stays refused and lets the next address be tried.
    if (ready == Readiness::timed_out || ready == Readiness::woken) outcome = Attempt::out_of_time;
  }
  if (outcome == Attempt::connected && !make_blocking(fd)) outcome = Attempt::refused;
  if (outcome != Attempt::connected) {
    ::close(fd);
    return outcome;
  }
  *fd_out = fd;
  return outcome;
}

// Walks the list until an address accepts; -1 when none did, -2 when a socket could not be made.
int connected_socket(const addrinfo *addresses, Clock::time_point deadline, int wake_fd) {
  for (const addrinfo *address = addresses; address != nullptr; address = address->ai_next) {
    int fd = -1;
    switch (try_address(address, deadline, wake_fd, &fd)) {
      case Attempt::connected: return fd;
      // Kept apart from -1 so that connect_first_address prints no line for it.
      case Attempt::no_socket: return -2;
      case Attempt::out_of_time: return -1;  // the attempt's whole budget is spent
      case Attempt::refused: break;
    }
  }
  return -1;
}

}  // namespace

int decimal_or_zero(const char *text) {
  if (text == nullptr) return 0;
  const char *end = text + std::strlen(text);
  int value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // The whole text must be consumed: "6667" gives 6667, while "66x", "irc" and a value too large
  // for int give 0.
  return error == std::errc() && stop == end && stop != text ? value : 0;
}

int connect_first_address(network_t *net, const addrinfo *addresses, const char *host, const char *service,
                          Clock::time_point deadline, int wake_fd) {
  const int fd = connected_socket(addresses, deadline, wake_fd);
  if (fd == -2) return -1;
  if (fd < 0) {
    report_failure("connect to all address failed\n");
    return -1;
  }
  char *host_copy = strdup(host);
  if (host_copy == nullptr) {
    ::close(fd);
    return -1;
  }
  report_done("connect...done\n");
  net->host = host_copy;
  net->port = decimal_or_zero(service);
  net->socket = fd;
  return 0;
}

int connect_first_address(network_t *net, const addrinfo *addresses, const char *host, const char *service) {
  return connect_first_address(net, addresses, host, service, Clock::now() + kConnectLimit, -1);
}

int connect_tcp_within(network_t *net, const char *host, const char *service, std::chrono::milliseconds limit,
                       int wake_fd) {
  // Emptied before anything can fail, so a failed connect leaves a record that close_tcp ignores.
  std::memset(net, 0, sizeof *net);
  const Clock::time_point deadline = Clock::now() + limit;
  const AddressList addresses = host == nullptr ? nullptr : look_up(host, service, deadline, wake_fd);
  if (addresses == nullptr) {
    report_failure("getting address info failed\n");
    return -1;
  }
  report_done("getting address info...done\n");
  return connect_first_address(net, addresses.get(), host, service, deadline, wake_fd);
}

}  // namespace tarnwick::net

using namespace tarnwick::net;

extern "C" {

int WSAinit_tcp(void) { return 0; }

void WSAdestroy_tcp(void) {}

int connect_tcp(network_t *net, const char *host, const char *service) {
  return connect_tcp_within(net, host, service, kConnectLimit, -1);
}

void close_tcp(network_t *net) {
  if (net->host == nullptr) return;
  // shutdown first: on Linux a bare close() does not wake another thread blocked in recv() on
  // this socket.
  shutdown_socket(net->socket);
  // end_tls is given the descriptor number, so it runs before close, after which another thread
  // could be handed the same number.
  end_tls(net->socket);
  ::close(net->socket);
  std::free(net->host);
  std::memset(net, 0, sizeof *net);
}

}  // extern "C"
