// A limit on a wait for the server during registration: when it passes first, the link is shut
// down, so the read in progress fails and the waiting step gives up.
#ifndef TARNWICK_IRC_LINK_TIMER_H
#define TARNWICK_IRC_LINK_TIMER_H

#include <atomic>
#include <chrono>

#include "base/timer.h"
#include "irc/irc.h"
#include "irc/link.h"
#include "irc/session_side.h"

namespace tarnwick::irc {

// The timer is always cancelled (and a running routine waited for) before the record's parts
// are released, so a late time-out can never touch a newer connection.
class LinkTimer {
 public:
  LinkTimer(irc_t *irc, std::chrono::milliseconds limit)
      : id_(platform::timer_start(limit, [irc, this](platform::TimerId) {
          shut_down(irc);
          fired_.store(true);
        })) {}
  ~LinkTimer() { cancel(); }
  LinkTimer(const LinkTimer &) = delete;
  LinkTimer &operator=(const LinkTimer &) = delete;
  bool armed() const { return id_ != 0; }
  void cancel() {
    if (id_ != 0) platform::timer_cancel(id_);
    id_ = 0;
  }
  // Valid after cancel: the routine ran, even if what was awaited arrived in the meantime.
  bool fired() const { return fired_.load(); }

 private:
  // Runs on the timer's thread: stop the reader and wake its receive. The socket is only shut
  // down: the reader may be between two receives, and a number closed now could be handed to
  // another socket before its next one.
  static void shut_down(irc_t *irc) {
    set_link_open(*irc, false);
    shut_link(*irc);
  }

  std::atomic<bool> fired_{false};
  platform::TimerId id_;
};

}  // namespace tarnwick::irc

#endif
