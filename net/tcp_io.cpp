#include "net/tcp_io.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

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

namespace {

void report_transfer_failure(long result, const char *fail_format) {
  if (result == 0) {
    report_failure("connection already closed\n");
  } else {
    report_failure(fail_format, errno);
  }
}

// A signal landing during a blocking call is not a network failure; the platform this client
// grew up on has no such interruptions, so retry rather than drop the connection.
long send_once(int fd, const char *data, size_t size) {
  long sent;
  do {
    // MSG_NOSIGNAL: a peer that went away must give an error, not a SIGPIPE that ends the process.
    sent = ::send(fd, data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

}  // namespace

long recv_once(int fd, char *data, size_t size) {
  long received;
  do {
    received = ::recv(fd, data, size, 0);
  } while (received < 0 && errno == EINTR);
  return received;
}

namespace {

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

int send_all(int fd, const char *data, size_t size, const char *fail_format) {
  return transfer_all(fd, data, size, fail_format, send_once);
}

int recv_all(int fd, char *data, size_t size, const char *fail_format) {
  return transfer_all(fd, data, size, fail_format, recv_once);
}

}  // namespace tarnwick::net
