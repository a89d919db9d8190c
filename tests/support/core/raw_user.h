// A second IRC user over a plain socket, written for tests: registers with a nick, sends lines
// as typed, answers PING, and keeps every line the server sent it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class RawIrcUser {
 public:
  RawIrcUser() = default;
  ~RawIrcUser();
  RawIrcUser(const RawIrcUser&) = delete;
  RawIrcUser& operator=(const RawIrcUser&) = delete;

  // Connects to 127.0.0.1:port and registers as nick; false when the welcome does not come.
  bool connect_as(int port, const std::string& nick);
  // Connects and sends the registration without waiting for the welcome, so that many users
  // can register at once; false when the connect failed.
  bool begin_as(int port, const std::string& nick);
  bool send_line(const std::string& line);
  // Waits for a received line that contains text; true when one arrived (since the start).
  bool wait_for(const std::string& text,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The first received line at or after index from (0 is the first line of the connection) that
  // matches, waiting up to timeout for it; nothing when none came. matches runs with the lines
  // locked, so it must not call this user.
  std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& matches,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                           std::size_t from = 0);
  // How many lines have arrived: a mark for wait_for_line's from.
  std::size_t seen() const;
  std::string dump() const;

 private:
  void read_loop();

  int fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> lines_;
};
