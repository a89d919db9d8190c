#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "net/tcp.h"
#include "net/tcp_io.h"
#include "net/tcp_limits.h"
#include "net/tls.h"

using namespace tarnwick::net;

namespace {

// Every message taken from the buffer moves the bytes behind it to the front, so a receive into
// a large free area (a flood fills a quarter MiB at once) would make each line cost a copy of
// what was received with it. Receiving a few KiB at a time keeps that copy small; the extra
// receives are one per hundred lines or so.
constexpr int kMostPerReceive = 8192;

constexpr char kSendFailed[] = "send msg failed: %d\n";

std::size_t receive_size(const buffer_t *buffer) {
  return static_cast<std::size_t>(std::min(buffer_get_avaiable_write_size(buffer), kMostPerReceive));
}

long receive_some(int fd, char *room, std::size_t size, Clock::time_point deadline) {
  if (const std::shared_ptr<TlsLink> link = tls_link_of(fd)) return tls_read_by(*link, room, size, deadline);
  return deadline == kNoDeadline ? recv_once(fd, room, size) : recv_once_by(fd, room, size, deadline);
}

}  // namespace

namespace tarnwick::net {

int gettext_tcp_by(network_t *net, buffer_t *buffer, Clock::time_point deadline) {
  int size = buffer_get_avaiable_data_size(buffer);
  const int fd = record_socket(net);
  while (size == 0) {
    // A buffer left completely full by a failed growth offers no room: recv of 0 bytes gives 0,
    // which is reported as a closed connection.
    char *room = buffer_get_avaiable_write_buffer(buffer);
    const long received = receive_some(fd, room, receive_size(buffer), deadline);
    if (received == kReceiveTimedOut) return kReceiveTimedOut;
    if (received < 0) {
      report_failure("recv msg failed: %d\n", errno);
      return -1;
    }
    if (received == 0) {
      report_failure("connection already closed\n");
      return -1;
    }
    size = buffer_write_size_after(buffer, static_cast<int>(received));
  }
  return size;
}

int sendtext_tcp_within(network_t *net, const buffer_t *buffer, char *text, int span, SendLimit limit) {
  if (span < buffer->delimiter_length) {
    report_failure(kSendFailed, EINVAL);
    return -1;
  }
  std::memcpy(text + span - buffer->delimiter_length, buffer->delimiter,
              static_cast<size_t>(buffer->delimiter_length));
  const int fd = record_socket(net);
  const auto size = static_cast<size_t>(span);
  if (const std::shared_ptr<TlsLink> link = tls_link_of(fd)) return tls_send_all(*link, text, size, kSendFailed, limit);
  return send_all(fd, text, size, kSendFailed, limit);
}

}  // namespace tarnwick::net

extern "C" {

int gettext_tcp(network_t *net, buffer_t *buffer) { return gettext_tcp_by(net, buffer, kNoDeadline); }

int sendtext_tcp(network_t *net, const buffer_t *buffer, char *text, int span) {
  return sendtext_tcp_within(net, buffer, text, span, SendLimit{});
}

}  // extern "C"
