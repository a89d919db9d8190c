// A second IRC user over a plain socket, written for tests: registers with a nick, sends lines
// as typed, answers PING, and keeps every line the server sent it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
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
  bool send_line(const std::string& line);
  // Waits for a received line that contains text; true when one arrived (since the start).
  bool wait_for(const std::string& text,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::string dump() const;

 private:
  void read_loop();

  int fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> lines_;
};
