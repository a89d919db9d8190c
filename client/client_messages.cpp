#include "client/client_messages.h"

#include <QCoreApplication>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "client/message_hold.h"
#include "client/window_thread.h"

namespace {

using Handler = std::shared_ptr<const ClientMessageHandler>;

std::mutex handler_lock;
Handler installed_handler;

// Window thread only.
int hold_depth = 0;
std::deque<std::function<void()>> held_messages;
int receive_thread_calls = 0;
std::deque<std::function<void()>> idle_work;

Handler current_handler() {
  std::lock_guard guard(handler_lock);
  return installed_handler;
}

intptr_t deliver(int message, intptr_t wparam, intptr_t lparam) {
  const Handler handler = current_handler();
  if (!handler || !*handler) return 0;
  return (*handler)(message, wparam, lparam);
}

// The flows' own cursor messages go through while they hold the rest.
bool may_be_held(int message) { return message != UM_BUSY && message != UM_IDLE; }

void deliver_or_hold(int message, std::function<void()> delivery) {
  if (hold_depth > 0 && may_be_held(message)) {
    held_messages.push_back(std::move(delivery));
    return;
  }
  delivery();
}

// A sender on another thread waits here until the window thread has run its message, however
// long the message was held.
struct PendingSend {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  intptr_t result = 0;

  void complete(intptr_t value) {
    {
      std::lock_guard guard(lock);
      result = value;
      done = true;
    }
    finished.notify_all();
  }
  intptr_t wait() {
    std::unique_lock guard(lock);
    finished.wait(guard, [this] { return done; });
    return result;
  }
};

// A message dropped by the shutdown answers 0, as one the window no longer handles.
intptr_t send_from_other_thread(int message, intptr_t wparam, intptr_t lparam) {
  auto pending = std::make_shared<PendingSend>();
  post_to_window_thread(
      [pending, message, wparam, lparam] {
        deliver_or_hold(message, [pending, message, wparam, lparam] {
          intptr_t result;
          {
            ReceiveThreadCall call;
            result = deliver(message, wparam, lparam);
          }
          pending->complete(result);
        });
      },
      [pending] { pending->complete(0); });
  return pending->wait();
}

// Queued, so that whatever call just ended has returned to its sender before the work runs.
void run_idle_work_later() {
  while (!idle_work.empty()) {
    post_to_window_thread(std::move(idle_work.front()));
    idle_work.pop_front();
  }
}

intptr_t hold_own_send(int message, intptr_t wparam, intptr_t lparam) {
  held_messages.push_back([message, wparam, lparam] { deliver(message, wparam, lparam); });
  return 0;
}

}  // namespace

void client_messages_install(ClientMessageHandler handler) {
  Handler replacement =
      handler ? std::make_shared<const ClientMessageHandler>(std::move(handler)) : nullptr;
  std::lock_guard guard(handler_lock);
  installed_handler = std::move(replacement);
}

intptr_t client_send_message(int message, intptr_t wparam, intptr_t lparam) {
  if (QCoreApplication::instance() == nullptr) return deliver(message, wparam, lparam);
  if (!is_window_thread()) return send_from_other_thread(message, wparam, lparam);
  if (hold_depth > 0 && may_be_held(message)) return hold_own_send(message, wparam, lparam);
  return deliver(message, wparam, lparam);
}

void client_post_message(int message, intptr_t wparam, intptr_t lparam) {
  post_to_window_thread([message, wparam, lparam] {
    deliver_or_hold(message, [message, wparam, lparam] { deliver(message, wparam, lparam); });
  });
}

void client_messages_hold_begin() { ++hold_depth; }

void client_messages_hold_end() {
  if (hold_depth == 0) return;
  --hold_depth;
  // A held message may start a flow of its own, which holds (and then releases) the rest.
  while (hold_depth == 0 && !held_messages.empty()) {
    std::function<void()> delivery = std::move(held_messages.front());
    held_messages.pop_front();
    delivery();
  }
  if (!client_busy()) run_idle_work_later();
}

ReceiveThreadCall::ReceiveThreadCall() { ++receive_thread_calls; }

ReceiveThreadCall::~ReceiveThreadCall() {
  --receive_thread_calls;
  if (!client_busy()) run_idle_work_later();
}

bool client_busy() { return hold_depth > 0 || receive_thread_calls > 0; }

void client_when_idle(std::function<void()> fn) {
  if (!client_busy()) {
    fn();
    return;
  }
  idle_work.push_back(std::move(fn));
}
