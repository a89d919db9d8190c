#include "loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace tarnwick::test {

// Gives the port in host byte order, or -1 when getsockname fails. The address is read as IPv4.
int local_port(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) return -1;
  return ntohs(address.sin_port);
}

// F_GETFD changes nothing on the descriptor and fails with EBADF once the number is closed.
bool descriptor_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

bool connection_pending(int listening_fd) {
  pollfd waiting{listening_fd, POLLIN, 0};
  return ::poll(&waiting, 1, 0) == 1;
}

std::string read_to_end(int fd) {
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    // A failed recv ends the loop like an orderly close does: the caller gets the text so far
    // either way.
    if (got <= 0) return text;
    text.append(chunk, static_cast<size_t>(got));
  }
}

Listener::Listener() {
  if (bind_tcp(&net, "127.0.0.1", "0") != 0) throw std::runtime_error("no loopback listener");
  port = local_port(net.socket);
}

Listener::~Listener() { close_tcp(&net); }

RefusingPort::RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    throw std::runtime_error("no refusing port");
  }
  port = local_port(fd_);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

IrcBuffer::IrcBuffer() {
  if (buffer_init(&buffer, "\r\n", 2, 8192, 512) != 0) throw std::runtime_error("no framing buffer");
}

IrcBuffer::~IrcBuffer() { buffer_destroy(&buffer); }

std::string IrcBuffer::take() {
  // One byte more than the 512-byte line limit given to buffer_init.
  char line[513];
  const int size = buffer_read_get_data(&buffer, line, sizeof line);
  return size > 0 ? std::string(line, static_cast<size_t>(size)) : std::string();
}

FullBacklog::FullBacklog() : listen_fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A backlog of 0 keeps one finished connection waiting for accept; everything after it is
  // left without an answer.
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 0) != 0) {
    throw std::runtime_error("no listener for a full backlog");
  }
  port = local_port(listen_fd_);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // The first filler takes the one waiting place, the second finds it taken. Both are
  // non-blocking, because a blocking connect by the second would hang here.
  for (int i = 0; i < 2; ++i) {
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (filler < 0) throw std::runtime_error("no socket to fill the backlog");
    fillers_.push_back(filler);
    (void)::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
  }
  // A socket turns writable once its connect has finished. Without this wait a test's own connect
  // could still get the free place.
  pollfd first{fillers_.front(), POLLOUT, 0};
  if (::poll(&first, 1, 2000) != 1) throw std::runtime_error("backlog not filled");
}

FullBacklog::~FullBacklog() {
  for (const int filler : fillers_) ::close(filler);
  ::close(listen_fd_);
}

// The system completes the handshake for a listening socket by itself, so one thread can connect
// first and accept afterwards. In the other order there would be no client to accept.
Connection::Connection() {
  if (connect_tcp(&client, "127.0.0.1", std::to_string(listener.port).c_str()) != 0 ||
      accept_tcp(&listener.net, &peer) != 0) {
    throw std::runtime_error("no loopback connection");
  }
}

Connection::~Connection() {
  close_tcp(&peer);
  close_tcp(&client);
}

// Both vectors get their full size up front and must not grow later, since ai_addr and ai_next
// point into them.
AddressList::AddressList(const std::vector<Entry> &entries) : addresses_(entries.size()), infos_(entries.size()) {
  for (size_t i = 0; i < entries.size(); ++i) {
    addresses_[i].sin_family = AF_INET;
    addresses_[i].sin_port = htons(static_cast<uint16_t>(entries[i].port));
    addresses_[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addrinfo &info = infos_[i];
    // Family 0 with a nonsense type makes socket() fail with EAFNOSUPPORT or EINVAL.
    info.ai_family = entries[i].family;
    info.ai_socktype = entries[i].family == 0 ? -1 : SOCK_STREAM;
    info.ai_protocol = entries[i].family == 0 ? 0 : IPPROTO_TCP;
    info.ai_addr = reinterpret_cast<sockaddr *>(&addresses_[i]);
    info.ai_addrlen = sizeof(sockaddr_in);
    info.ai_next = i + 1 < entries.size() ? &infos_[i + 1] : nullptr;
  }
}

}  // namespace tarnwick::test
