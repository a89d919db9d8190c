// The outgoing queue of a session: lines of a caller that must never wait for the network (the
// client's window thread) go out in the order queued, sent by a thread of the queue's own. A
// server that stops reading then stalls that thread, never the caller; the queue is small, so
// the caller soon learns that the server is not reading instead of piling up lines for it.
#ifndef TARNWICK_IRC_OUTBOX_H
#define TARNWICK_IRC_OUTBOX_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "irc/irc.h"

namespace tarnwick::irc {

// Lines waiting behind the one being sent. A person types a line every few seconds; a queue
// this long means the server has taken nothing for a good while.
inline constexpr std::size_t kOutboxLines = 16;

enum class Queued { yes, full, failed };

class Outbox {
 public:
  Outbox() = default;
  ~Outbox() { stop(); }
  Outbox(const Outbox &) = delete;
  Outbox &operator=(const Outbox &) = delete;

  // Queues a line of build_message behind every line before it; full, with nothing queued, when
  // kOutboxLines wait already (unless past_limit: the goodbye goes whatever waits). The sender
  // starts with the first line; failed when it cannot.
  Queued push(irc_t &irc, std::string line, bool past_limit = false);
  // Waits until every queued line is sent or failed; false when deadline came first.
  bool wait_until_empty(std::chrono::steady_clock::time_point deadline);
  // Ends the sender and drops what still waits. A send in progress must end by itself: the
  // caller shuts the link down first. Nothing when no sender runs; the next push starts another.
  void stop();

 private:
  void send_lines(irc_t *irc);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> lines_;
  bool sending_ = false;  // a line taken from the queue is on its way
  bool stopping_ = false;
  std::thread sender_;
};

}  // namespace tarnwick::irc

#endif
