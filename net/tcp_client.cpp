#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "net/tcp.h"
#include "net/tcp_connect.h"
#include "net/tcp_io.h"

namespace tarnwick::net {

namespace {

struct AddressListDeleter {
  void operator()(addrinfo *list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

}  // namespace

int decimal_or_zero(const char *text) {
  if (text == nullptr) return 0;
  const char *end = text + std::strlen(text);
  int value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end && stop != text ? value : 0;
}

int connect_first_address(network_t *net, const addrinfo *addresses, const char *host,
                          const char *service) {
  int fd = -1;
  for (const addrinfo *address = addresses; address != nullptr; address = address->ai_next) {
    fd = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (fd < 0) return -1;
    if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) break;
    ::close(fd);
    fd = -1;
  }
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

}  // namespace tarnwick::net

using namespace tarnwick::net;

extern "C" {

int WSAinit_tcp(void) { return 0; }

void WSAdestroy_tcp(void) {}

int connect_tcp(network_t *net, const char *host, const char *service) {
  std::memset(net, 0, sizeof *net);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo *resolved = nullptr;
  if (host == nullptr || ::getaddrinfo(host, service, &hints, &resolved) != 0) {
    report_failure("getting address info failed\n");
    return -1;
  }
  const AddressList addresses(resolved);
  report_done("getting address info...done\n");
  return connect_first_address(net, addresses.get(), host, service);
}

void close_tcp(network_t *net) {
  if (net->host == nullptr) return;
  // shutdown first: on Linux a bare close() does not wake another thread blocked in recv() on
  // this socket, and the connect time-out relies on exactly that wake-up.
  ::shutdown(net->socket, SHUT_RDWR);
  ::close(net->socket);
  std::free(net->host);
  std::memset(net, 0, sizeof *net);
}

}  // extern "C"
