// The transport's blocking steps with time limits and an early wake-up, for the IRC engine. The
// public functions of tcp.h are these steps with the default limits and nothing to wake them.
#ifndef TARNWICK_NET_TCP_LIMITS_H
#define TARNWICK_NET_TCP_LIMITS_H

#include <chrono>
#include <string>

#include "net/tcp.h"

namespace tarnwick::net {

using Clock = std::chrono::steady_clock;

// The name lookup and the TCP connect of one attempt together, every address of the host included.
inline constexpr std::chrono::milliseconds kConnectLimit{30000};
// A peer that takes no byte of a send for this long has ended the connection.
inline constexpr std::chrono::milliseconds kSendLimit{30000};

// No end: the step waits as long as it takes.
inline constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

// gettext_tcp_by when the deadline passed with no complete message: nothing was lost, the
// bytes received so far stay in the buffer.
inline constexpr int kReceiveTimedOut = -2;

// Why a connect failed, as the resolver and the sockets answered it, for the user to read.
struct ConnectFailure {
  enum class Step { none, lookup, connect };
  Step step = Step::none;
  int lookup_error = 0;    // getaddrinfo's EAI_* code; 0 when it gave no answer in time
  int system_error = 0;    // errno behind EAI_SYSTEM, or the last address's connect error
  bool timed_out = false;  // the limit ran out first
  bool woken = false;      // wake_fd ended the step
  std::string address;     // the last address tried, "127.0.0.1:6667" or "[::1]:6667"
};

// connect_tcp within limit. wake_fd (-1 for none) is a descriptor that becomes readable when the
// attempt is to end early: the lookup or the connect then fails at once, as after the limit. A
// lookup still running then is left to its own thread, which frees its result. failure, when
// given, says why on -1 (and is reset on 0).
int connect_tcp_within(network_t *net, const char *host, const char *service,
                       std::chrono::milliseconds limit, int wake_fd, ConnectFailure *failure = nullptr);

// gettext_tcp, giving up at deadline with kReceiveTimedOut (silently).
int gettext_tcp_by(network_t *net, buffer_t *buffer, Clock::time_point deadline);

// How long a send may take: stall is the longest wait for the peer to take any byte, deadline
// the end of the whole send. A send that runs into either shuts the socket down both ways (so a
// reader on another thread sees the connection end) and fails with "send msg failed: 110".
struct SendLimit {
  std::chrono::milliseconds stall = kSendLimit;
  Clock::time_point deadline = kNoDeadline;
};

// sendtext_tcp within limit.
int sendtext_tcp_within(network_t *net, const buffer_t *buffer, char *text, int span, SendLimit limit);

// Waits until wake_fd is readable (true) or deadline passes (false). Signals do not end it.
bool wait_for_wake(int wake_fd, Clock::time_point deadline);

// Shuts the socket fd down both ways: every thread blocked in a receive, a send or a wait on it
// returns. Closes nothing, so the number stays its own until its owner closes it. Nothing for -1.
void shutdown_socket(int fd);

}  // namespace tarnwick::net

#endif
