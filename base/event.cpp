/*
 * Counts the sets handed to waiters under one mutex, and keeps a set that finds no unserved waiter
 * in a single flag for the next wait.
 */
#include "base/event.h"

namespace tarnwick::platform {

void AutoResetEvent::set() {
  std::lock_guard lock(mutex_);
  // Hand the set to a waiter directly, so two quick sets release two waiters.
  if (waiting_ > handed_over_) {
    ++handed_over_;
    released_.notify_one();
  } else {
    signalled_ = true;
  }
}

// The caller holds mutex_.
bool AutoResetEvent::take_signal() {
  if (!signalled_) return false;
  signalled_ = false;
  return true;
}

void AutoResetEvent::wait() {
  std::unique_lock lock(mutex_);
  if (take_signal()) return;
  ++waiting_;
  released_.wait(lock, [this] { return handed_over_ > 0; });
  --handed_over_;
  --waiting_;
}

bool AutoResetEvent::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (take_signal()) return true;
  ++waiting_;
  const bool released = released_.wait_for(lock, timeout, [this] { return handed_over_ > 0; });
  // The predicate is tested once more at the deadline, so a set handed over just then still counts
  // and is consumed.
  if (released) --handed_over_;
  --waiting_;
  return released;
}

}  // namespace tarnwick::platform
