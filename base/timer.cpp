#include "base/timer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarnwick::platform {

namespace {

enum class TimerState { pending, running, done, cancelled };

struct Timer {
  std::mutex mutex;
  std::condition_variable changed;
  TimerState state = TimerState::pending;
  std::thread::id runner;
};

// The timers not yet finished, by id. Entries are shared with their threads, so a cancel that
// races the end of a routine still has a live record to wait on.
struct Registry {
  std::mutex mutex;
  std::map<TimerId, std::shared_ptr<Timer>> timers;
  TimerId last_id = 0;

  TimerId add(std::shared_ptr<Timer> timer) {
    std::lock_guard lock(mutex);
    do last_id = last_id == INT32_MAX ? 1 : last_id + 1;
    while (timers.contains(last_id));
    timers.emplace(last_id, std::move(timer));
    return last_id;
  }
  std::shared_ptr<Timer> find(TimerId id) {
    std::lock_guard lock(mutex);
    auto found = timers.find(id);
    return found == timers.end() ? nullptr : found->second;
  }
  void remove(TimerId id) {
    std::lock_guard lock(mutex);
    timers.erase(id);
  }
};

// Never destroyed: a detached timer thread may still be waiting while the process exits.
Registry &registry() {
  static Registry *instance = new Registry;
  return *instance;
}

void store_id(TimerId *id_out, TimerId id) {
  if (id_out != nullptr) std::atomic_ref<TimerId>(*id_out).store(id);
}

void finish(Timer &timer, TimerState state) {
  std::lock_guard lock(timer.mutex);
  timer.state = state;
  timer.changed.notify_all();
}

void run_timer(TimerId id, std::shared_ptr<Timer> timer, std::chrono::steady_clock::time_point due,
               TimerRoutine routine) {
  {
    std::unique_lock lock(timer->mutex);
    timer->changed.wait_until(lock, due, [&] { return timer->state != TimerState::pending; });
    if (timer->state != TimerState::pending) {
      lock.unlock();
      registry().remove(id);
      return;
    }
    timer->state = TimerState::running;
    timer->runner = std::this_thread::get_id();
  }
  routine(id);
  registry().remove(id);
  finish(*timer, TimerState::done);
}

}  // namespace

TimerId timer_start(std::chrono::milliseconds delay, TimerRoutine routine, TimerId *id_out) {
  auto timer = std::make_shared<Timer>();
  const TimerId id = registry().add(timer);
  store_id(id_out, id);
  const auto due = std::chrono::steady_clock::now() + delay;
  try {
    std::thread(run_timer, id, timer, due, std::move(routine)).detach();
  } catch (const std::system_error &) {
    registry().remove(id);
    store_id(id_out, 0);
    return 0;
  }
  return id;
}

bool timer_cancel(TimerId id) {
  std::shared_ptr<Timer> timer = registry().find(id);
  if (timer == nullptr) return false;
  std::unique_lock lock(timer->mutex);
  if (timer->state == TimerState::pending) {
    timer->state = TimerState::cancelled;
    timer->changed.notify_all();
    return true;
  }
  // A routine that cancels its own timer must not wait for itself.
  if (timer->state == TimerState::running && timer->runner != std::this_thread::get_id())
    timer->changed.wait(lock, [&] { return timer->state == TimerState::done; });
  return false;
}

}  // namespace tarnwick::platform
