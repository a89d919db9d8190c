// The other user of the end-to-end tests: other_user.py (Debian's python3-irc) run as a child
// process, driven by commands on its stdin, its events read from its stdout.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {

class OtherUser {
 public:
  // Starts the script against 127.0.0.1:port as nick. Throws std::runtime_error when it cannot.
  OtherUser(int port, const std::string& nick);
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // Sends one command line ("say #chan hello") and waits until the script has carried it out.
  bool command(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits for an event line equal to event (fields joined by tabs), seen at or after index from;
  // its index, or nothing.
  std::optional<std::size_t> wait_for(const std::string& event,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                      std::size_t from = 0);
  std::size_t seen() const;
  // When event index arrived.
  std::chrono::steady_clock::time_point arrival(std::size_t index) const;
  std::string events() const;  // every event so far, for failure messages

 private:
  void read_events();
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
  std::thread reader_;
};

}  // namespace tarnwick::test
