#include "pair_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "irc/outbox.h"
#include "irc/session_side.h"

namespace tarnwick::test {

PairSession::PairSession() {
  if (irc_init(&irc_, "pair.test", "6667", "", "user", "Real Name", "bob", "", "", 0) != 0)
    throw std::runtime_error("irc_init failed");
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair failed");
  irc_.net.socket = fds[0];
  irc_.net.host = strdup("pair.test");
  peer_ = fds[1];
  buffer_init(&irc_.buf, "\r\n", 2, 8192, 512);
  // As the engine frames a link: tags may come before the 512 bytes.
  buffer_allow_long_messages(&irc_.buf, '@', 8191 + 512);
  pthread_mutex_init(&irc_.send_lock, nullptr);
  irc_.link_open = 1;
}

PairSession::~PairSession() {
  // The queue's sender is woken by the shutdown and gone before the parts it uses are.
  ::shutdown(irc_.net.socket, SHUT_RDWR);
  tarnwick::irc::session_outbox(irc_).stop();
  close_tcp(&irc_.net);
  buffer_destroy(&irc_.buf);
  pthread_mutex_destroy(&irc_.send_lock);
  close_peer();
}

std::string PairSession::sent() {
  std::string bytes;
  char chunk[2048];
  pollfd ready{peer_, POLLIN, 0};
  // Sends on a socketpair are complete when the call returns; the short wait only covers a
  // sender on another thread.
  while (::poll(&ready, 1, bytes.empty() ? 50 : 0) == 1) {
    const ssize_t got = ::recv(peer_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

void PairSession::deliver(std::string_view bytes) {
  while (!bytes.empty()) {
    // With MSG_NOSIGNAL a vanished engine end gives an error to throw on; a SIGPIPE would kill the
    // test program.
    const ssize_t put = ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put <= 0) throw std::runtime_error("deliver failed");
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool PairSession::deliver_within(std::string_view bytes, std::chrono::milliseconds stall) {
  while (!bytes.empty()) {
    pollfd writable{peer_, POLLOUT, 0};
    if (::poll(&writable, 1, static_cast<int>(stall.count())) != 1) return false;
    const ssize_t put = ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && errno != EAGAIN) throw std::runtime_error("deliver failed");
    if (put > 0) bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

void PairSession::shrink_engine_send_buffer(int bytes) {
  ::setsockopt(irc_.net.socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

// Resetting to -1 lets the destructor call this again after a test already closed the end.
void PairSession::close_peer() {
  if (peer_ >= 0) ::close(peer_);
  peer_ = -1;
}

}  // namespace tarnwick::test
