/*
 * Holds one client connection, with a reader thread that splits what arrives into lines and
 * appends them to lines_ under mutex_. The caller's thread sends lines and waits on arrived_,
 * searching the stored lines, so a reply that came before the wait is still found. Connect at most
 * once per object, before sending anything.
 */
#include "raw_user.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

RawIrcUser::~RawIrcUser() {
  // shutdown() ends the reader's blocking recv(); without it join() would wait for the server to
  // close.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) ::close(fd_);
}

bool RawIrcUser::connect_as(int port, const std::string& nick) {
  return begin_as(port, nick) && wait_for(" 001 " + nick);
}

bool RawIrcUser::begin_as(int port, const std::string& nick) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  // Reading starts before registration, so a PING sent ahead of the welcome is answered.
  reader_ = std::thread([this] { read_loop(); });
  return send_line("NICK " + nick) && send_line("USER " + nick + " 0 * :Other User");
}

bool RawIrcUser::send_line(const std::string& line) {
  const std::string bytes = line + "\r\n";
  return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

bool RawIrcUser::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  const auto contains = [&](const std::string& line) { return line.find(text) != std::string::npos; };
  return wait_for_line(contains, timeout).has_value();
}

std::optional<std::string> RawIrcUser::wait_for_line(
    const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout,
    std::size_t from) {
  std::unique_lock lock(mutex_);
  std::optional<std::string> found;
  std::size_t next = from;  // lines before it did not match: a burst is not scanned again per line
  arrived_.wait_for(lock, timeout, [&] {
    for (; next < lines_.size(); ++next)
      if (matches(lines_[next])) {
        found = lines_[next];
        return true;
      }
    return false;
  });
  return found;
}

std::size_t RawIrcUser::seen() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::string RawIrcUser::dump() const {
  std::lock_guard lock(mutex_);
  std::ostringstream out;
  for (const std::string& line : lines_) out << "  < " << line << '\n';
  return out.str();
}

void RawIrcUser::read_loop() {
  std::string pending;
  char chunk[1024];
  for (;;) {
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return;
    pending.append(chunk, static_cast<std::size_t>(got));
    // A chunk may end inside a line, so the unfinished tail stays in pending for the next recv().
    for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      // "PING :a" is answered with "PONG :a" before the lock is taken, so a slow send does not
      // hold up callers that read lines_.
      if (line.rfind("PING", 0) == 0) send_line("PONG" + line.substr(4));
      {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
      }
      arrived_.notify_all();
    }
  }
}
