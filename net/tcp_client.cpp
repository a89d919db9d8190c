#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/tcp.h"
#include "net/tcp_connect.h"
#include "net/tcp_io.h"
#include "net/tcp_limits.h"
#include "net/tcp_lookup.h"
#include "net/tls.h"

namespace tarnwick::net {

namespace {

enum class Attempt { connected, refused, out_of_time, no_socket };

// The socket's pending error (that of a connect that did not complete), or errno when it cannot
// be read.
int socket_error(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

// The connected socket is handed on blocking, as every other step expects it.
bool make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// "127.0.0.1:6667" or "[::1]:6667": what the user can tell apart from another address.
std::string address_text(const addrinfo *address) {
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (::getnameinfo(address->ai_addr, address->ai_addrlen, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  return address->ai_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

// What ended one address's connect, kept for the failure's reason.
void note_attempt(ConnectFailure &why, const addrinfo *address, Attempt outcome, int error, Readiness ready) {
  why.address = address_text(address);
  why.system_error = error;
  why.timed_out = outcome == Attempt::out_of_time && ready == Readiness::timed_out;
  why.woken = outcome == Attempt::out_of_time && ready == Readiness::woken;
}

// One address: a non-blocking connect, waited for until deadline or the wake-up. *fd_out is
// the connected socket.
Attempt try_address(const addrinfo *address, Clock::time_point deadline, int wake_fd, int *fd_out,
                    ConnectFailure &why) {
  const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address->ai_protocol);
  if (fd < 0) {
    note_attempt(why, address, Attempt::no_socket, errno, Readiness::failed);
    return Attempt::no_socket;
  }
  Attempt outcome = Attempt::refused;
  Readiness ready = Readiness::failed;
  int error = 0;
  if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
    outcome = Attempt::connected;
  } else if (errno == EINPROGRESS || errno == EINTR) {
    ready = wait_until_ready(fd, POLLOUT, deadline, wake_fd);
    error = ready == Readiness::ready || ready == Readiness::failed ? socket_error(fd) : 0;
    if (ready == Readiness::ready && error == 0) outcome = Attempt::connected;
    if (ready == Readiness::timed_out || ready == Readiness::woken) outcome = Attempt::out_of_time;
  } else {
    error = errno;
  }
  if (outcome == Attempt::connected && !make_blocking(fd)) {
    outcome = Attempt::refused;
    error = errno;
  }
  if (outcome != Attempt::connected) {
    note_attempt(why, address, outcome, error, ready);
    ::close(fd);
    return outcome;
  }
  *fd_out = fd;
  return outcome;
}

// Walks the list until an address accepts; -1 when none did, -2 when a socket could not be made.
int connected_socket(const addrinfo *addresses, Clock::time_point deadline, int wake_fd, ConnectFailure &why) {
  for (const addrinfo *address = addresses; address != nullptr; address = address->ai_next) {
    int fd = -1;
    switch (try_address(address, deadline, wake_fd, &fd, why)) {
      case Attempt::connected: return fd;
      case Attempt::no_socket: return -2;
      case Attempt::out_of_time: return -1;  // the attempt's whole budget is spent
      case Attempt::refused: break;
    }
  }
  return -1;
}

int connect_first_address(network_t *net, const addrinfo *addresses, const char *host, const char *service,
                          Clock::time_point deadline, int wake_fd, ConnectFailure &why) {
  why = ConnectFailure{};
  why.step = ConnectFailure::Step::connect;
  const int fd = connected_socket(addresses, deadline, wake_fd, why);
  if (fd == -2) return -1;
  if (fd < 0) {
    report_failure("connect to all address failed\n");
    return -1;
  }
  char *host_copy = strdup(host);
  if (host_copy == nullptr) {
    why.system_error = errno;
    ::close(fd);
    return -1;
  }
  report_done("connect...done\n");
  net->host = host_copy;
  net->port = decimal_or_zero(service);
  net->socket = fd;
  why = ConnectFailure{};
  return 0;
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
  ConnectFailure ignored;
  return connect_first_address(net, addresses, host, service, deadline, wake_fd, ignored);
}

int connect_first_address(network_t *net, const addrinfo *addresses, const char *host, const char *service) {
  return connect_first_address(net, addresses, host, service, Clock::now() + kConnectLimit, -1);
}

int connect_tcp_within(network_t *net, const char *host, const char *service, std::chrono::milliseconds limit,
                       int wake_fd, ConnectFailure *failure) {
  ConnectFailure ignored;
  ConnectFailure &why = failure != nullptr ? *failure : ignored;
  why = ConnectFailure{};
  std::memset(net, 0, sizeof *net);
  const Clock::time_point deadline = Clock::now() + limit;
  const AddressList addresses = host == nullptr ? nullptr : look_up(host, service, deadline, wake_fd, &why);
  if (addresses == nullptr) {
    why.step = ConnectFailure::Step::lookup;
    report_failure("getting address info failed\n");
    return -1;
  }
  report_done("getting address info...done\n");
  return connect_first_address(net, addresses.get(), host, service, deadline, wake_fd, why);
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
