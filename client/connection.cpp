#include "client/connection.h"

#include "base/event.h"
#include "config/profile_folder.h"

#include <QString>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "client/alerts.h"
#include "client/asked_replies.h"
#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/connect_attempt.h"
#include "client/flow_wait.h"
#include "client/message_hold.h"
#include "client/profile_session.h"
#include "client/receive_thread.h"
#include "client/screens.h"
#include "client/seen_history.h"
#include "client/session_model.h"
#include "client/sts_policy.h"
#include "client/tls_trust.h"
#include "client/window_thread.h"

namespace {

constexpr char16_t kConfigInvalid[] = u"Config file is invalid.";
constexpr char16_t kEventFailed[] = u"Critical error: CreateEvent() failed.";
constexpr char16_t kThreadFailed[] = u"Critical error: CreateThread() failed.";
constexpr char16_t kAlertSound[] = u"alert.wav";

// Set by a successful client_start, cleared by the shutdown: the shutdown runs once.
bool session_machinery_up = false;

// Window thread only.
FlowStamp connection_stamp = 0;
FlowStamp state_stamp = 1;
// The welcome of the session now up (or last up).
std::chrono::steady_clock::time_point registered_at;
// The attempts that the reconnect run behind the session now up has made, the one that made it
// included; 0 when the session came from a connect. A short session of that run spends no more.
int run_attempts_made = 0;
bool flow_in_progress = false;

void show_error(const char16_t* text) { client_screens().tell_error(QString::fromUtf16(text)); }

// A profile that cannot be loaded; when there is no folder for profiles at all, that is why.
void show_config_invalid() {
  QString text = QString::fromUtf16(kConfigInvalid);
  if (const std::string refusal = profile_folder_refusal(); !refusal.empty())
    text += QStringLiteral("\n\nNo folder for profiles: %1.").arg(QString::fromStdString(refusal));
  client_screens().tell_error(text);
}

// Loading re-initialises the session, so the receive thread must be done with it first.
int reload_profile() {
  receive_thread_release_session();
  ClientState& state = client_state();
  if (profile_load(&state.session, &state.settings, state.profile_file) != 0) return -1;
  sts_apply_kept_policy();
  return 0;
}

// Every conversation hears of it, and the members of every channel are gone.
void connection_ended() { session_model().set_state(ConnectionState::Offline); }

// connected is cleared (and the receive thread out of the session) before the socket closes.
void disconnect_session() {
  ClientState& state = client_state();
  receive_thread_release_session();
  irc_disconnect(&state.session, state.settings.quit);
}

// What the receive thread reads of the settings is fixed for the connection's life.
void take_connection_snapshot() {
  ClientState& state = client_state();
  state.reader_settings.code_page.store(state.settings.code_page);
  state.reader_settings.reconnect_retries.store(state.settings.reconnect_retries);
  state.reader_settings.connection.store(connection_stamp);
}

void went_online() {
  ClientState& state = client_state();
  ++connection_stamp;
  ++state_stamp;
  registered_at = attempt_registered_at();
  take_connection_snapshot();
  state.connected.store(1);
  asked_replies_reset();
  session_model().set_own_nick(QString::fromUtf8(state.session.nick));
  session_model().set_state(ConnectionState::Online);
}

void went_offline() {
  ++state_stamp;
  seen_history().save();
}

void end_receive_thread() {
  ClientState& state = client_state();
  state.running.store(0);
  state.wake_event->set();
  join_serving_window_calls(state.receive_thread);
}

void close_wake_event() {
  ClientState& state = client_state();
  delete state.wake_event;
  state.wake_event = nullptr;
}

bool start_receive_thread() {
  try {
    client_state().receive_thread = std::thread(receive_thread);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// A run of r gives r attempts (one for 0 or 1).
int attempts_per_run(int retries) { return retries > 1 ? retries : 1; }

// The server ended the session soon after its registration: as good as a failed attempt, so
// the reconnect pause comes first. The user's own reconnect is never one.
bool is_short_session(bool lost_link) {
  return lost_link && std::chrono::steady_clock::now() - registered_at < kShortSession;
}

// The flow's blocking part, with the Cancel key shown and open to the user meanwhile.
int run_cancellable(const std::function<int()>& work) {
  session_model().set_state(ConnectionState::Connecting);
  client_screens().show_connection_bar(ConnectionBar::Connecting);
  const QObject* cancel_key = client_screens().cancel_key();
  attempts_arm();
  flow_in_progress = true;
  const int result = run_while_window_waits(work, cancel_key);
  flow_in_progress = false;
  if (result != 0 || !attempts_cancelled()) return result;
  // The attempt had just succeeded when the cancel came: the session it made goes again.
  ClientState& state = client_state();
  irc_disconnect(&state.session, state.settings.quit);
  return -1;
}

// Offline, with the key of a changed certificate while one waits for the user's word.
ConnectionBar offline_bar() {
  return tls_changed_certificate_waits() ? ConnectionBar::ChangedCertificate
                                         : ConnectionBar::Offline;
}

// The end both connect flows share: the attempts run with Cancel open, the TLS outcome is told
// unless the user ended them, and the client goes online or back offline. 0 or -1.
int run_attempts(const std::function<int()>& attempts) {
  const int result = run_cancellable(attempts);
  if (!attempts_cancelled()) tls_tell_outcome(result != 0);
  if (result != 0) {
    session_model().set_state(ConnectionState::Offline);
    client_screens().show_connection_bar(offline_bar());
    client_send_message(UM_IDLE);
    return -1;
  }
  went_online();
  client_screens().show_connection_bar(ConnectionBar::Online);
  client_state().wake_event->set();
  client_send_message(UM_IDLE);
  return 0;
}

}  // namespace

int client_start(QWidget* window, ClientScreens& screens) {
  client_screens_set(screens);
  ClientState& state = client_state();
  if (WSAinit_tcp() != 0) return -1;
  drop_posted_window_calls(false);
  state.connected.store(0);
  state.running.store(1);
  state.wake_event = new (std::nothrow) tarnwick::platform::AutoResetEvent;
  if (state.wake_event == nullptr) {
    state.running.store(0);
    show_error(kEventFailed);
    return -1;
  }
  if (!start_receive_thread()) {
    state.running.store(0);
    show_error(kThreadFailed);
    close_wake_event();
    return -1;
  }
  user_or_program_file_path(kAlertSound, state.alert_sound_path);
  if (profile_load(&state.session, &state.settings, state.profile_file) != 0) {
    show_config_invalid();
    end_receive_thread();
    close_wake_event();
    return -1;
  }
  state.led_timer = 0;
  screens.show_connection_bar(ConnectionBar::Offline);
  screens.create_controls(window);
  session_model().open(kStatusConversation, ConversationKind::Status);
  session_machinery_up = true;
  if (state.settings.connect_on_startup != 0) client_post_message(UM_CONNECT);
  return 0;
}

void client_shutdown() {
  if (!session_machinery_up) return;
  session_machinery_up = false;
  ClientState& state = client_state();
  const bool was_connected = state.connected.load() != 0;
  state.running.store(0);
  // Nobody will see what the receive thread handed over and what else was queued for the window.
  drop_posted_window_calls(true);
  if (was_connected) disconnect_session();
  went_offline();
  tls_forget_changed_certificate();
  client_screens().destroy_controls();
  session_model().reset();
  client_screens().show_connection_bar(ConnectionBar::None);
  end_receive_thread();
  seen_history().close();
  close_wake_event();
  led_flash_cancel();
  irc_destroy(&state.session);
  std::memset(&state.settings, 0, sizeof state.settings);
  WSAdestroy_tcp();
}

FlowStamp client_connection_stamp() { return connection_stamp; }

FlowStamp client_state_stamp() { return state_stamp; }

int client_connect() {
  ClientState& state = client_state();
  if (state.connected.load() != 0) return -1;
  ClientMessageHold hold;
  client_send_message(UM_BUSY);
  if (reload_profile() != 0) {
    client_send_message(UM_IDLE);
    show_config_invalid();
    return -1;
  }
  ++state_stamp;
  run_attempts_made = 0;
  const AfterWelcome steps = take_after_welcome_steps();
  return run_attempts([&steps] { return connect_attempt(steps); });
}

int client_reconnect(bool lost_link) {
  ClientState& state = client_state();
  if (state.connected.load() == 0) return -1;
  client_send_message(UM_BUSY);
  const bool short_session = is_short_session(lost_link);
  disconnect_session();
  went_offline();
  // Held only from here: until the receive thread is out of the session, its calls must run.
  ClientMessageHold hold;
  connection_ended();
  if (reload_profile() != 0) {
    client_screens().show_connection_bar(ConnectionBar::Offline);
    client_send_message(UM_IDLE);
    show_config_invalid();
    return -1;
  }
  // A short session of a reconnect was that attempt failing: its run goes on with what it has
  // left. Every other reconnect begins a run of its own.
  const int made_before = short_session ? run_attempts_made : 0;
  const int left = attempts_per_run(state.settings.reconnect_retries) - made_before;
  const AfterWelcome steps = take_after_welcome_steps();
  const int total = attempts_per_run(state.settings.reconnect_retries);
  int made = 0;
  const int result = run_attempts([&steps, &made, short_session, left, made_before, total] {
    if (short_session && !attempt_pause_after_failure()) return -1;
    return left > 0 ? connect_attempts(steps, left, made, made_before, total) : -1;
  });
  run_attempts_made = result == 0 ? made_before + made : 0;
  return result;
}

void client_disconnect() {
  if (client_state().connected.load() == 0) return;
  disconnect_session();
  went_offline();
  connection_ended();
  client_screens().show_connection_bar(ConnectionBar::Offline);
}

void client_cancel_flow() {
  if (flow_in_progress) attempts_cancel();
}

void client_stop_flows() {
  client_cancel_flow();
  client_screens().dismiss_messages();
}
