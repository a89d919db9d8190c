#include "client/connect_attempt.h"

#include <QString>
#include <condition_variable>
#include <string_view>
#include <mutex>

#include "base/codepage.h"
#include "client/attempt_reason.h"
#include "client/client_state.h"
#include "client/session_model.h"
#include "client/connection.h"
#include "client/sts_policy.h"
#include "client/tls_trust.h"
#include "client/window_thread.h"
#include "irc/connect.h"
#include "irc/join_list.h"
#include "irc/text.h"

namespace {

// Set by attempts_cancel on the window thread, read by the flow's helper thread; the pauses wait on it.
std::mutex cancel_lock;
std::condition_variable cancel_changed;
bool flow_cancelled = false;
// Whether the attempt in progress is still inside irc_connect (which the engine's abort ends) or
// past the welcome, where a stop says goodbye to the registered session instead.
bool attempt_registered = false;
// When the last attempt got its welcome: a session's length counts from there.
std::chrono::steady_clock::time_point registered_at;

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
  if (value) registered_at = std::chrono::steady_clock::now();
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

bool send_joins(const std::vector<std::string>& lines) {
  return tarnwick::irc::send_joins(&client_state().session, lines) == 0;
}

bool same_channel(std::string_view a, std::string_view b) {
  return a.size() == b.size() && tarnwick::irc::compare_nocase(a.data(), b.data(), a.size()) == 0;
}

// The entry of entries for channel, or null.
tarnwick::irc::JoinEntry* entry_for(std::vector<tarnwick::irc::JoinEntry>& entries,
                                    std::string_view channel) {
  for (tarnwick::irc::JoinEntry& entry : entries)
    if (same_channel(entry.channel, channel)) return &entry;
  return nullptr;
}

std::string narrow(const QString& text) {
  char buffer[1024];
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(text.utf16()),
                                 static_cast<std::size_t>(text.size()));
  const int length = codepage_from_wide(client_state().settings.code_page, wide, buffer,
                                        sizeof buffer);
  return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The profile's channels, then those of the session model that the profile leaves out. A key the
// user joined with stands in for one the profile does not give.
std::vector<std::string> joins_after_welcome(std::string_view profile_channels) {
  std::vector<tarnwick::irc::JoinEntry> entries = tarnwick::irc::parse_channel_list(profile_channels);
  for (const JoinedChannel& channel : session_model().joined_channels()) {
    std::string name = narrow(channel.name);
    if (name.empty()) continue;
    tarnwick::irc::JoinEntry* named = entry_for(entries, name);
    if (named == nullptr)
      entries.push_back({std::move(name), narrow(channel.key)});
    else if (named->key.empty())
      named->key = narrow(channel.key);
  }
  return tarnwick::irc::join_lines(entries);
}

// Told as it happens, so a long reconnect run shows each attempt's end while it goes on; the
// window thread, waiting for the flow, serves the call. A cancelled attempt was the user's doing.
void tell_why_failed(const QString& reason, AttemptNumber number) {
  if (reason.isEmpty() || cancelled()) return;
  const QString line = numbered_reason(reason, number.number, number.of);
  run_on_window_thread([line] { session_model().tell(kStatusConversation, line); });
}

// Ends whatever blocking step irc_connect is in on the session, from the window thread; past the
// welcome the attempt's own waits see the cancel instead.
void abort_attempt() {
  std::lock_guard guard(cancel_lock);
  if (!attempt_registered) irc_abort(&client_state().session);
}

// A plain link the server told to come back with TLS comes back at once, within the same attempt.
int connect_or_upgrade(irc_t& session) {
  if (irc_connect(&session) == 0) return 0;
  if (cancelled() || !sts_take_upgrade()) return -1;
  return irc_connect(&session);
}

}  // namespace

int connect_attempt(const AfterWelcome& steps, AttemptNumber number) {
  if (cancelled()) return -1;
  set_registered(false);
  irc_t& session = client_state().session;
  if (connect_or_upgrade(session) != 0) {
    tell_why_failed(attempt_failure_reason(session), number);
    return -1;
  }
  sts_keep_offered_policy();
  set_registered(true);
  if (!cancelled() && send_each(steps.perform, IRC_SEND_RAW) &&
      wait_unless_cancelled(steps.join_delay) && send_joins(steps.joins) && !cancelled())
    return 0;
  irc_disconnect(&session, steps.quit.c_str());
  tell_why_failed(lost_after_welcome_reason(), number);
  return -1;
}

// Until the user has decided on a changed certificate, every attempt would meet it again.
int connect_attempts(const AfterWelcome& steps, int left, int& made, int made_before, int total) {
  for (made = 1; connect_attempt(steps, {made_before + made, total}) != 0; ++made) {
    if (tls_certificate_changed() || !attempt_pause_after_failure() || made >= left) return -1;
  }
  return 0;
}

AfterWelcome take_after_welcome_steps() {
  ClientState& state = client_state();
  irc_t& session = state.session;
  AfterWelcome steps{session.perform, joins_after_welcome(session.channels),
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

std::chrono::steady_clock::time_point attempt_registered_at() {
  std::lock_guard guard(cancel_lock);
  return registered_at;
}

bool attempt_pause_after_failure() { return wait_unless_cancelled(kReconnectPause); }
