// Places where tests step into the transport's blocking calls to put a fault in the one moment
// it needs (a peer's bytes arriving late, a name server that hangs). Nothing else sets them.
#ifndef TARNWICK_NET_TCP_SEAMS_H
#define TARNWICK_NET_TCP_SEAMS_H

namespace tarnwick::net {

// Called on the receiving thread after each receive that got bytes, with the descriptor and
// the bytes just received.
using ReceiveHook = void (*)(int fd, const char *data, long size);
// Called on the name lookup's own thread before the resolver is asked for host.
using LookupHook = void (*)(const char *host);

// nullptr removes a hook. Both are process-wide.
void set_receive_hook(ReceiveHook hook);
void set_lookup_hook(LookupHook hook);

}  // namespace tarnwick::net

#endif
