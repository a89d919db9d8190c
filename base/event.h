// An auto-reset event: each set releases exactly one waiter, or, when nobody waits, lets the next
// wait through at once. Setting an event that is already set changes nothing.
#ifndef TARNWICK_PLATFORM_EVENT_H
#define TARNWICK_PLATFORM_EVENT_H

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarnwick::platform {

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent &) = delete;
  AutoResetEvent &operator=(const AutoResetEvent &) = delete;

  void set();
  // Waits until the event is set, then resets it.
  void wait();
  // As wait, for at most timeout; false when the time ran out without a set.
  bool wait_for(std::chrono::milliseconds timeout);

 private:
  bool take_signal();

  std::mutex mutex_;
  std::condition_variable released_;
  bool signalled_ = false;  // set while nobody was waiting
  int waiting_ = 0;
  int handed_over_ = 0;     // sets given to waiters that have not woken yet
};

}  // namespace tarnwick::platform

#endif
