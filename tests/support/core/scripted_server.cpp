/*
 * A server thread polls the listening socket, the current client and a wake pipe, while test
 * threads call the public methods; mutex_ guards the state both sides use. Received bytes gather
 * in pending_, are cut into lines_, and may then satisfy the script's next step, whose replies go
 * out from the server thread. An accept, a received chunk and a client's close each notify
 * changed_, on which the waiting methods sleep. Functions ending in _locked need the caller to
 * hold mutex_, which must not be locked twice by one thread.
 */
#include "scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace tarnwick::test {

namespace {

// The port stays zero in the address, so the kernel picks a free one at bind; getsockname then
// reads back which it was.
int listen_on_free_port(int &port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("scripted server: socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("scripted server: cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

Script welcome_script(const std::string &nick) {
  return {{"USER", {":irc.test 001 " + nick + " :Welcome to the test network " + nick}}};
}

ScriptedServer::ScriptedServer() {
  listen_fd_ = listen_on_free_port(port_);
  // A constructor that throws gets no destructor call, so the listening socket has to be closed
  // here.
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("scripted server: pipe failed");
  }
  // Started last, because serve() uses the socket and the pipe at once.
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  {
    // This lock must end before the join: serve() takes mutex_ to see stopping_, and holding it
    // here would deadlock.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_serve_thread();
  thread_.join();
  std::lock_guard lock(mutex_);
  close_client_locked();
  ::close(listen_fd_);
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
}

void ScriptedServer::add_script(Script script) {
  std::lock_guard lock(mutex_);
  scripts_.push_back(std::move(script));
}

void ScriptedServer::serve() {
  for (;;) {
    int client;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      client = client_fd_;
    }
    // Without a client the third entry holds -1 and the count passed to poll leaves it out.
    pollfd fds[3] = {{wake_pipe_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}, {client, POLLIN, 0}};
    if (::poll(fds, client >= 0 ? 3 : 2, -1) < 0) continue;
    if (fds[0].revents != 0) {
      char drained[16];
      // Leftover wake bytes only cause another pass; what matters is that the loop rereads
      // stopping_ and client_fd_.
      [[maybe_unused]] auto got = ::read(wake_pipe_[0], drained, sizeof drained);
      continue;
    }
    if (fds[1].revents & POLLIN) {
      // What the last client sent before it went (a QUIT) is its own: read it before the next.
      while (read_client(MSG_DONTWAIT)) {}
      accept_client();
    } else if (client >= 0 && fds[2].revents != 0) {
      // Any event counts, not just POLLIN, so that a hang-up or error also reaches recv and gets
      // recorded as a close.
      read_client(0);
    }
  }
}

void ScriptedServer::accept_client() {
  const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  std::lock_guard lock(mutex_);
  // A client replaced here is not added to closed_connections_, which holds only closes seen while
  // reading.
  close_client_locked();
  client_fd_ = fd;
  ++connection_;
  accept_times_.push_back(std::chrono::steady_clock::now());
  pending_.clear();
  step_ = 0;
  // Lines of earlier connections stay in lines_, so the new script starts its search behind them.
  step_from_ = lines_.size();
  // Steps with an empty await run now, before the client has sent anything.
  run_script_locked();
  changed_.notify_all();
}

bool ScriptedServer::read_client(int flags) {
  char chunk[4096];
  int fd;
  {
    std::lock_guard lock(mutex_);
    fd = client_fd_;
  }
  if (fd < 0) return false;
  // Runs without the lock, so a test thread can send, close or wait meanwhile. errno is examined
  // before locking, which might change it.
  const ssize_t received = ::recv(fd, chunk, sizeof chunk, flags);
  const bool nothing_yet = received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  std::lock_guard lock(mutex_);
  // If a test closed the connection during recv, the descriptor no longer matches and the result
  // is dropped.
  if (fd != client_fd_ || nothing_yet) return false;
  if (received <= 0) {
    closed_connections_.push_back(connection_);
    close_client_locked();
    changed_.notify_all();
    return false;
  }
  pending_.append(chunk, static_cast<std::size_t>(received));
  // A chunk may end inside a line: "NICK a\r\nUSE" records "NICK a" and leaves "USE" in pending_
  // for the next chunk.
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    std::string text = pending_.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines_.push_back({connection_, std::move(text)});
    pending_.erase(0, end + 1);
  }
  run_script_locked();
  changed_.notify_all();
  return true;
}

void ScriptedServer::run_script_locked() {
  if (scripts_.empty() || client_fd_ < 0) return;
  // With two scripts, connection 1 uses index 0, and connections 2 and 5 both use index 1.
  // connection_ is at least 1 whenever a client exists.
  const Script &script = scripts_[std::min<std::size_t>(connection_, scripts_.size()) - 1];
  while (step_ < script.size() && client_fd_ >= 0) {
    const ScriptStep &step = script[step_];
    if (!step.await.empty()) {
      auto found = std::find_if(lines_.begin() + static_cast<std::ptrdiff_t>(step_from_), lines_.end(),
                                [&](const RecordedLine &line) { return line.text.starts_with(step.await); });
      // step_ is left as it is, so the same step is tried again after the next chunk.
      if (found == lines_.end()) return;
      // Each line satisfies at most one awaiting step: a match at index 1 makes the next search
      // begin at 2. Lines skipped on the way cannot match later steps either.
      step_from_ = static_cast<std::size_t>(found - lines_.begin()) + 1;
    }
    for (const std::string &reply : step.replies) write_locked(reply + "\r\n");
    if (step.close_after) close_client_locked();
    ++step_;
  }
}

bool ScriptedServer::write_locked(std::string_view bytes) {
  while (!bytes.empty() && client_fd_ >= 0) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error instead of a SIGPIPE that would end the test program.
    const ssize_t sent = ::send(client_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return client_fd_ >= 0;
}

void ScriptedServer::close_client_locked() {
  if (client_fd_ < 0) return;
  ::shutdown(client_fd_, SHUT_RDWR);
  ::close(client_fd_);
  // The -1 makes a second close harmless and also ends the loops in run_script_locked() and
  // write_locked().
  client_fd_ = -1;
}

bool ScriptedServer::send_line(std::string_view line) { return send_raw(std::string(line) + "\r\n"); }

bool ScriptedServer::send_raw(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  return write_locked(bytes);
}

void ScriptedServer::close_connection() {
  std::lock_guard lock(mutex_);
  close_client_locked();
  // poll() does not notice a descriptor closed under it: make the server thread poll afresh.
  wake_serve_thread();
}

void ScriptedServer::wake_serve_thread() {
  const char wake = 1;
  [[maybe_unused]] auto written = ::write(wake_pipe_[1], &wake, 1);
}

// done runs with mutex_ held, so it must read members directly; calling lines() or connections()
// from it would lock twice. The result is done's last answer, even at the timeout.
bool ScriptedServer::wait(std::chrono::milliseconds timeout, const std::function<bool()> &done) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, done);
}

std::optional<std::size_t> ScriptedServer::wait_for_line(std::string_view prefix,
                                                         std::chrono::milliseconds timeout,
                                                         std::size_t start) {
  std::optional<std::size_t> index;
  wait(timeout, [&] {
    for (std::size_t i = start; i < lines_.size(); ++i)
      if (lines_[i].text.starts_with(prefix)) {
        index = i;
        return true;
      }
    return false;
  });
  return index;
}

bool ScriptedServer::wait_for_close(int connection, std::chrono::milliseconds timeout) {
  return wait(timeout, [&] {
    return std::find(closed_connections_.begin(), closed_connections_.end(), connection) !=
           closed_connections_.end();
  });
}

bool ScriptedServer::wait_for_connections(int n, std::chrono::milliseconds timeout) {
  return wait(timeout, [&] { return connection_ >= n; });
}

// Returns a copy, because the server thread may append to lines_ once the lock is released.
std::vector<RecordedLine> ScriptedServer::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> ScriptedServer::texts(int connection) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> result;
  for (const RecordedLine &line : lines_)
    if (line.connection == connection) result.push_back(line.text);
  return result;
}

int ScriptedServer::connections() const {
  std::lock_guard lock(mutex_);
  return connection_;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedServer::accept_times() const {
  std::lock_guard lock(mutex_);
  return accept_times_;
}

std::string ScriptedServer::dump() const {
  std::lock_guard lock(mutex_);
  std::ostringstream out;
  out << "scripted server on port " << port_ << " recorded " << lines_.size() << " line(s):\n";
  for (const RecordedLine &line : lines_) out << "  [" << line.connection << "] " << line.text << '\n';
  return out.str();
}

}  // namespace tarnwick::test
