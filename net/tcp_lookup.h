// The name lookup of a connect, bounded in time although the resolver itself cannot be
// interrupted: it runs on a thread of its own that owns its inputs and its result, and the
// caller only waits for it as long as it may.
#ifndef TARNWICK_NET_TCP_LOOKUP_H
#define TARNWICK_NET_TCP_LOOKUP_H

#include <netdb.h>

#include <memory>

#include "net/tcp_limits.h"

namespace tarnwick::net {

struct AddressListDeleter {
  void operator()(addrinfo *list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// The stream addresses of host and service, or null when the resolver failed, did not answer
// before deadline, or wake_fd (-1 for none) became readable first; failure (when given) then says
// which, with the resolver's own code. A late answer is freed by the lookup's thread.
AddressList look_up(const char *host, const char *service, Clock::time_point deadline, int wake_fd,
                    ConnectFailure *failure = nullptr);

}  // namespace tarnwick::net

#endif
