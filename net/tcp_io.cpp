#include "net/tcp_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "net/tcp_seams.h"

namespace tarnwick::net {

void report_done(const char *line) {
  std::fputs(line, stdout);
  std::fflush(stdout);  // keep the order of progress and failure lines on a shared console
}

void report_done_size(const char *format, unsigned size) {
  std::fprintf(stdout, format, size);
  std::fflush(stdout);
}

void report_failure(const char *format, int code) { std::fprintf(stderr, format, code); }

int record_socket(const network_t *net) { return net->host == nullptr ? -1 : net->socket; }

void shutdown_socket(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

namespace {

std::atomic<ReceiveHook> receive_hook{nullptr};

// poll's time-out for the time left until deadline, rounded up so that a wait never ends early.
int poll_timeout(Clock::time_point deadline) {
  if (deadline == kNoDeadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 24LL * 3600 * 1000));
}

}  // namespace

void set_receive_hook(ReceiveHook hook) { receive_hook.store(hook); }

Readiness wait_until_ready(int fd, short events, Clock::time_point deadline, int wake_fd) {
  if (fd < 0) {  // poll would skip it and wait for nothing
    errno = EBADF;
    return Readiness::failed;
  }
  pollfd watched[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 2 : 1;
  for (;;) {
    const int ready = ::poll(watched, count, poll_timeout(deadline));
    if (ready < 0 && errno == EINTR) continue;  // a signal is not the end of the wait
    if (ready < 0) return Readiness::failed;
    if (count == 2 && watched[1].revents != 0) return Readiness::woken;
    if (watched[0].revents != 0) return Readiness::ready;
    if (ready == 0 && Clock::now() >= deadline) return Readiness::timed_out;
  }
}

bool wait_for_wake(int wake_fd, Clock::time_point deadline) {
  return wait_until_ready(wake_fd, POLLIN, deadline) == Readiness::ready;
}

namespace {

void report_transfer_failure(long result, const char *fail_format) {
  if (result == 0) {
    report_failure("connection already closed\n");
  } else {
    report_failure(fail_format, errno);
  }
}

// The next deadline of a send: the stall limit from now, never beyond the whole send's end.
Clock::time_point next_send_deadline(const SendLimit &limit) {
  const Clock::time_point stall_end = Clock::now() + limit.stall;
  return std::min(stall_end, limit.deadline);
}

// One send of what the peer takes now, waiting for the room the link asks for within limit.
// -1 with errno ETIMEDOUT once the limit passed, which shuts the socket down: a peer that takes
// nothing has ended the connection.
long send_once(int fd, const char *data, size_t size, const SendLimit &limit, const TrySend &try_send) {
  for (;;) {
    const SendTry tried = try_send(data, size);
    if (tried.wait_for == 0) return tried.sent;
    const Readiness room = wait_until_ready(fd, tried.wait_for, next_send_deadline(limit));
    if (room == Readiness::timed_out) {
      shutdown_socket(fd);
      errno = ETIMEDOUT;
      return -1;
    }
    if (room == Readiness::failed) return -1;
  }
}

// A signal landing during the call is not a network failure: it is tried again, as a full
// socket buffer is once there is room.
SendTry try_plain_send(int fd, const char *data, size_t size) {
  // MSG_NOSIGNAL: a peer that went away must give an error, not a SIGPIPE that ends the process.
  const long sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return {-1, POLLOUT};
  return {sent};
}

// Repeats one transfer call until size bytes moved, so short sends and receives are invisible.
template <typename Byte, typename Transfer>
int transfer_all(int fd, Byte *data, size_t size, const char *fail_format, Transfer once) {
  while (size > 0) {
    const long moved = once(fd, data, size);
    if (moved <= 0) {
      report_transfer_failure(moved, fail_format);
      return -1;
    }
    data += moved;
    size -= static_cast<size_t>(moved);
  }
  return 0;
}

}  // namespace

void note_received(int fd, const char *data, long received) {
  if (received <= 0) return;
  if (const ReceiveHook hook = receive_hook.load()) hook(fd, data, received);
}

long recv_once(int fd, char *data, size_t size) {
  long received;
  do {
    received = ::recv(fd, data, size, 0);
  } while (received < 0 && errno == EINTR);
  note_received(fd, data, received);
  return received;
}

long recv_once_by(int fd, char *data, size_t size, Clock::time_point deadline) {
  for (;;) {
    const Readiness ready = wait_until_ready(fd, POLLIN, deadline);
    if (ready == Readiness::timed_out) return kReceiveTimedOut;
    if (ready == Readiness::failed) return -1;
    const long received = ::recv(fd, data, size, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    note_received(fd, data, received);
    return received;
  }
}

int send_all_by(int fd, const char *data, size_t size, const char *fail_format, SendLimit limit,
                const TrySend &try_send) {
  return transfer_all(fd, data, size, fail_format, [&limit, &try_send](int to, const char *bytes, size_t left) {
    return send_once(to, bytes, left, limit, try_send);
  });
}

int send_all(int fd, const char *data, size_t size, const char *fail_format, SendLimit limit) {
  return send_all_by(fd, data, size, fail_format, limit,
                     [fd](const char *bytes, size_t left) { return try_plain_send(fd, bytes, left); });
}

int recv_all(int fd, char *data, size_t size, const char *fail_format) {
  return transfer_all(fd, data, size, fail_format, recv_once);
}

}  // namespace tarnwick::net
