#include "client/connect_attempt.h"

#include <condition_variable>
#include <mutex>

#include "client/client_state.h"
#include "client/connection.h"
#include "irc/connect.h"

namespace {

// Set by attempts_cancel on the window thread, read by the flow's helper thread; the pauses wait on it.
std::mutex cancel_lock;
std::condition_variable cancel_changed;
bool flow_cancelled = false;
// Whether the attempt in progress is still inside irc_connect (which the engine's abort ends) or
// past the welcome, where a stop says goodbye to the registered session instead.
bool attempt_registered = false;

bool cancelled() {
  std::lock_guard guard(cancel_lock);
  return flow_cancelled;
}

void set_cancelled(bool value) {
  {
    std::lock_guard guard(cancel_lock);
    flow_cancelled = value;
  }
  cancel_changed.notify_all();
}

void set_registered(bool value) {
  std::lock_guard guard(cancel_lock);
  attempt_registered = value;
}

// Waits for length; false when the flow was cancelled meanwhile.
bool wait_unless_cancelled(std::chrono::milliseconds length) {
  std::unique_lock guard(cancel_lock);
  return !cancel_changed.wait_for(guard, length, [] { return flow_cancelled; });
}

// One command per entry of a comma-separated list, as the engine's registration sends them.
bool send_each(const std::string& list, int code) {
  return tarnwick::irc::send_list(&client_state().session, list.c_str(), code) == 0;
}

// Ends whatever blocking step irc_connect is in on the session, from the window thread; past the
// welcome the attempt's own waits see the cancel instead.
void abort_attempt() {
  std::lock_guard guard(cancel_lock);
  if (!attempt_registered) irc_abort(&client_state().session);
}

}  // namespace

int connect_attempt(const AfterWelcome& steps) {
  if (cancelled()) return -1;
  set_registered(false);
  irc_t& session = client_state().session;
  if (irc_connect(&session) != 0) return -1;
  set_registered(true);
  if (!cancelled() && send_each(steps.perform, IRC_SEND_RAW) &&
      wait_unless_cancelled(steps.join_delay) && send_each(steps.channels, IRC_SEND_JOIN) &&
      !cancelled())
    return 0;
  irc_disconnect(&session, steps.quit.c_str());
  return -1;
}

int connect_attempts(const AfterWelcome& steps, int left) {
  while (connect_attempt(steps) != 0) {
    if (!attempt_pause_after_failure() || --left <= 0) return -1;
  }
  return 0;
}

AfterWelcome take_after_welcome_steps() {
  ClientState& state = client_state();
  irc_t& session = state.session;
  AfterWelcome steps{session.perform, session.channels,
                     std::chrono::milliseconds(session.autojoin_delay), state.settings.quit};
  session.perform[0] = '\0';
  session.channels[0] = '\0';
  session.autojoin_delay = 0;
  return steps;
}

void attempts_arm() { set_cancelled(false); }

void attempts_cancel() {
  set_cancelled(true);
  abort_attempt();
}

bool attempts_cancelled() { return cancelled(); }

bool attempt_pause_after_failure() { return wait_unless_cancelled(kReconnectPause); }
