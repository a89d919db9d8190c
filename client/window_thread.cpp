#include "client/window_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// How often a serving wait looks at its predicate when no call arrives.
constexpr auto kServePollInterval = 5ms;

struct QueuedCall {
  std::function<void()> fn;
  std::shared_ptr<bool> finished;  // null for posted calls nobody waits for
  std::function<void()> instead;   // of a posted fn that is dropped, when given
};

struct CallQueue {
  std::mutex mutex;
  std::condition_variable queued;    // a call was queued
  std::condition_variable finished;  // a waited-for call has run
  std::deque<QueuedCall> calls;
  bool drain_posted = false;
  bool dropping_posted = false;  // read and written on the window thread only
};

CallQueue& call_queue() {
  static CallQueue queue;
  return queue;
}

void drain_queue();

void post_drain() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), drain_queue, Qt::QueuedConnection);
}

// Queues the call and makes sure one Qt event is on its way to drain the queue.
void enqueue(QueuedCall call) {
  CallQueue& queue = call_queue();
  bool post = false;
  {
    std::lock_guard lock(queue.mutex);
    queue.calls.push_back(std::move(call));
    post = !queue.drain_posted;
    queue.drain_posted = true;
  }
  queue.queued.notify_all();
  if (post) post_drain();
}

bool pop_call(QueuedCall& out) {
  CallQueue& queue = call_queue();
  std::lock_guard lock(queue.mutex);
  if (queue.calls.empty()) return false;
  out = std::move(queue.calls.front());
  queue.calls.pop_front();
  return true;
}

void mark_finished(const std::shared_ptr<bool>& finished) {
  CallQueue& queue = call_queue();
  {
    std::lock_guard lock(queue.mutex);
    *finished = true;
  }
  queue.finished.notify_all();
}

void run_call(QueuedCall& call) {
  if (call.finished) {
    call.fn();
    mark_finished(call.finished);
  } else if (!call_queue().dropping_posted) {
    call.fn();
  } else if (call.instead) {
    call.instead();
  }
  call = QueuedCall{};
}

// One turn of the event loop runs the calls that were queued when it began, no more: a thread
// that keeps handing calls over (the receive thread in a flood) must not keep painting and input
// waiting. What came meanwhile runs at the next turn.
void drain_queue() {
  CallQueue& queue = call_queue();
  std::size_t due;
  {
    std::lock_guard lock(queue.mutex);
    queue.drain_posted = false;
    due = queue.calls.size();
  }
  QueuedCall call;
  for (; due > 0 && pop_call(call); --due) run_call(call);
  {
    std::lock_guard lock(queue.mutex);
    if (queue.calls.empty() || queue.drain_posted) return;
    queue.drain_posted = true;
  }
  post_drain();
}

}  // namespace

bool is_window_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void run_on_window_thread(const std::function<void()>& fn) {
  if (QCoreApplication::instance() == nullptr || is_window_thread()) {
    fn();
    return;
  }
  auto finished = std::make_shared<bool>(false);
  enqueue(QueuedCall{fn, finished, {}});
  CallQueue& queue = call_queue();
  std::unique_lock lock(queue.mutex);
  queue.finished.wait(lock, [&] { return *finished; });
}

void post_to_window_thread(std::function<void()> fn, std::function<void()> instead_of_fn) {
  if (QCoreApplication::instance() == nullptr) {
    fn();
    return;
  }
  enqueue(QueuedCall{std::move(fn), nullptr, std::move(instead_of_fn)});
}

void drop_posted_window_calls(bool drop) {
  if (is_window_thread()) call_queue().dropping_posted = drop;
}

int serve_window_calls() {
  if (!is_window_thread()) return 0;
  int served = 0;
  QueuedCall call;
  while (pop_call(call)) {
    run_call(call);
    ++served;
  }
  return served;
}

void wait_serving_window_calls(const std::function<bool()>& done) {
  if (!is_window_thread()) {
    while (!done()) std::this_thread::sleep_for(kServePollInterval);
    return;
  }
  CallQueue& queue = call_queue();
  while (!done()) {
    if (serve_window_calls() > 0) continue;
    std::unique_lock lock(queue.mutex);
    queue.queued.wait_for(lock, kServePollInterval, [&] { return !queue.calls.empty(); });
  }
}

void join_serving_window_calls(std::thread& thread) {
  if (!thread.joinable()) return;
  // A helper does the blocking join, so the window thread stays free to serve the calls the
  // ending thread may still make.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread watcher([&thread, ended] {
    thread.join();
    ended->store(true);
  });
  wait_serving_window_calls([&] { return ended->load(); });
  watcher.join();
}
