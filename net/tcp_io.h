// Console lines and whole-span socket transfers shared by the transport's operations.
#ifndef TARNWICK_NET_TCP_IO_H
#define TARNWICK_NET_TCP_IO_H

#include <cstddef>
#include <functional>

#include "net/tcp.h"
#include "net/tcp_limits.h"

namespace tarnwick::net {

// A step that worked: one line on standard output.
void report_done(const char *line);
// A step that worked and moved a block: format holds one "%u" for its size.
void report_done_size(const char *format, unsigned size);
// A step that failed: one line on standard error; format may hold one "%d" for the error code.
void report_failure(const char *format, int code = 0);

// The record's descriptor, or -1 for an empty record so that its zeroed fd 0 is never used.
int record_socket(const network_t *net);

enum class Readiness { ready, timed_out, woken, failed };

// Waits until fd reports one of events (or an error or hang-up, which the next call on it then
// shows), wake_fd (-1 for none) is readable, or deadline passes. Signals do not end the wait.
// The wake-up wins when both are there.
Readiness wait_until_ready(int fd, short events, Clock::time_point deadline, int wake_fd = -1);

// Sends all size bytes within limit. On a failed send prints fail_format with errno (ETIMEDOUT
// after the limit, which also shuts the socket down); when the peer is gone prints "connection
// already closed". Returns 0 or -1.
int send_all(int fd, const char *data, size_t size, const char *fail_format, SendLimit limit = {});

// What one try at handing bytes to the peer gave, without waiting: sent > 0 bytes taken, 0 for a
// peer that has closed, -1 with errno set. A try that cannot go on for now gives -1 and names in
// wait_for the readiness (POLLIN or POLLOUT) to wait for before the next try.
struct SendTry {
  long sent;
  short wait_for = 0;
};
using TrySend = std::function<SendTry(const char *data, size_t size)>;

// send_all over a link whose one send is try_send (a TLS link's record layer, say): the same
// limit, shut-down and failure lines, whatever the link. Returns 0 or -1.
int send_all_by(int fd, const char *data, size_t size, const char *fail_format, SendLimit limit,
                const TrySend &try_send);
// Receives exactly size bytes; failures reported as send_all does. Returns 0 or -1.
int recv_all(int fd, char *data, size_t size, const char *fail_format);

// Hands bytes just received to the tests' receive hook, as every receive does.
void note_received(int fd, const char *data, long received);

// One receive, retried only when a signal interrupted it: the count, 0 for a closed peer, -1.
long recv_once(int fd, char *data, size_t size);
// recv_once that gives up at deadline with kReceiveTimedOut.
long recv_once_by(int fd, char *data, size_t size, Clock::time_point deadline);

}  // namespace tarnwick::net

#endif
