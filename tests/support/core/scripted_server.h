// A scripted IRC server on a free loopback port. It plays the server's side of each connection
// from a script (wait for a client line that begins with a text, then send lines, optionally
// close), records every line the client sent (without CR LF), and lets a test send lines or close
// at any moment. Connections are served one at a time; a new one replaces the previous one.
#ifndef TARNWICK_TESTS_SUPPORT_SCRIPTED_SERVER_H
#define TARNWICK_TESTS_SUPPORT_SCRIPTED_SERVER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick::test {

using namespace std::chrono_literals;

// One step of a connection's script. An empty await fires at once (on connect, or right after
// the previous step).
struct ScriptStep {
  std::string await;                 // a client line beginning with this text
  std::vector<std::string> replies;  // lines sent in answer, CR LF added
  bool close_after = false;          // close the connection after the replies
};
using Script = std::vector<ScriptStep>;

// Steps that register a client: the welcome (001) with nick once USER has arrived.
Script welcome_script(const std::string &nick);

struct RecordedLine {
  int connection;  // 1 for the first accepted connection, 2 for the next, ...
  std::string text;
};

class ScriptedServer {
 public:
  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer &) = delete;
  ScriptedServer &operator=(const ScriptedServer &) = delete;

  int port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }

  // Script of connection n (1-based) is the n-th added; later connections reuse the last one.
  // Add scripts before the client connects.
  void add_script(Script script);

  // Sends a line (CR LF added) or raw bytes on the current connection; false without one.
  bool send_line(std::string_view line);
  bool send_raw(std::string_view bytes);
  // Closes the current connection from the server's side.
  void close_connection();

  // The index of the first recorded line at or after start that begins with prefix, waiting up
  // to timeout for it.
  std::optional<std::size_t> wait_for_line(std::string_view prefix,
                                           std::chrono::milliseconds timeout = 5s,
                                           std::size_t start = 0);
  // Waits until the client of connection n has closed it (the server read end of stream).
  bool wait_for_close(int connection, std::chrono::milliseconds timeout = 5s);
  // Waits until n connections have been accepted.
  bool wait_for_connections(int n, std::chrono::milliseconds timeout = 5s);

  std::vector<RecordedLine> lines() const;
  // Texts of the lines of one connection.
  std::vector<std::string> texts(int connection = 1) const;
  int connections() const;
  // When each connection was accepted, in order: how often a client comes back, seen from here.
  std::vector<std::chrono::steady_clock::time_point> accept_times() const;
  // Every recorded line, one per row with its connection number: for failure messages.
  std::string dump() const;

 private:
  void serve();
  void accept_client();
  // Reads one chunk of the current client (recv flags); true when it brought bytes.
  bool read_client(int flags);
  void run_script_locked();
  bool write_locked(std::string_view bytes);
  void close_client_locked();
  void wake_serve_thread();
  bool wait(std::chrono::milliseconds timeout, const std::function<bool()> &done);

  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int client_fd_ = -1;
  int connection_ = 0;
  std::vector<int> closed_connections_;
  std::vector<std::chrono::steady_clock::time_point> accept_times_;
  std::string pending_;  // bytes of an unfinished client line
  std::vector<RecordedLine> lines_;
  std::vector<Script> scripts_;
  std::size_t step_ = 0;        // next step of the current connection's script
  std::size_t step_from_ = 0;   // lines before this index cannot satisfy the next step
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tarnwick::test

#endif
