// The walk over resolved addresses behind connect_tcp, on its own so that a caller can hand it an
// address list it built (for instance one whose first entry refuses).
#ifndef TARNWICK_NET_TCP_CONNECT_H
#define TARNWICK_NET_TCP_CONNECT_H

#include <netdb.h>

#include "net/tcp.h"
#include "net/tcp_limits.h"

namespace tarnwick::net {

// Tries the addresses in list order and keeps the first that accepts, all within deadline; a
// readable wake_fd (-1 for none) ends the walk as the deadline does. On success prints
// "connect...done", fills net with a copy of host, the decimal value of service (0 when it is
// not a number) and the socket, and returns 0. When no address accepts in time (also for an
// empty list) prints "connect to all address failed" and returns -1; when a socket cannot even
// be created it returns -1 at once, silently. net is untouched on failure. The list stays the
// caller's.
int connect_first_address(network_t *net, const addrinfo *addresses, const char *host,
                          const char *service, Clock::time_point deadline, int wake_fd);
// The same with the default limit from now and nothing to wake it.
int connect_first_address(network_t *net, const addrinfo *addresses, const char *host,
                          const char *service);

// The decimal value of text, or 0 when it is not entirely a decimal number.
int decimal_or_zero(const char *text);

}  // namespace tarnwick::net

#endif
