#include "client/connection.h"

#include "base/event.h"
#include "config/profile_folder.h"

#include <QString>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "client/alerts.h"
#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/connect_attempt.h"
#include "client/flow_wait.h"
#include "client/message_hold.h"
#include "client/profile_session.h"
#include "client/receive_thread.h"
#include "client/screens.h"
#include "client/session_model.h"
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
std::chrono::steady_clock::time_point online_since;
// Failed attempts of the current reconnect run that were short sessions (see kShortSession).
int short_sessions = 0;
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
  return profile_load(&state.session, &state.settings, state.profile_file);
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
  online_since = std::chrono::steady_clock::now();
  take_connection_snapshot();
  state.connected.store(1);
  session_model().set_own_nick(QString::fromUtf8(state.session.nick));
  session_model().set_state(ConnectionState::Online);
}

void went_offline() { ++state_stamp; }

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

// A short session that the server ended is the run's failed attempt, paused after as any.
bool counts_as_failed_attempt(bool lost_link) {
  return lost_link && std::chrono::steady_clock::now() - online_since < kShortSession;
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

// The end both connect flows share: the attempts run with Cancel open, the TLS outcome is told
// unless the user ended them, and the client goes online or back offline. 0 or -1.
int run_attempts(const std::function<int()>& attempts) {
  const int result = run_cancellable(attempts);
  if (!attempts_cancelled()) tls_tell_outcome(result != 0);
  if (result != 0) {
    session_model().set_state(ConnectionState::Offline);
    client_screens().show_connection_bar(ConnectionBar::Offline);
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
  if (was_connected) disconnect_session();
  went_offline();
  client_screens().destroy_controls();
  session_model().reset();
  client_screens().show_connection_bar(ConnectionBar::None);
  end_receive_thread();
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
  short_sessions = 0;
  const AfterWelcome steps = take_after_welcome_steps();
  return run_attempts([&steps] { return connect_attempt(steps); });
}

int client_reconnect(bool lost_link) {
  ClientState& state = client_state();
  if (state.connected.load() == 0) return -1;
  client_send_message(UM_BUSY);
  const bool short_session = counts_as_failed_attempt(lost_link);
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
  short_sessions = short_session ? short_sessions + 1 : 0;
  const int left = attempts_per_run(state.settings.reconnect_retries) - short_sessions;
  const AfterWelcome steps = take_after_welcome_steps();
  const int result = run_attempts([&steps, short_session, left] {
    if (short_session && (!attempt_pause_after_failure() || left <= 0)) return -1;
    return connect_attempts(steps, left);
  });
  // A run that gave up ends the count of its short sessions.
  if (result != 0) short_sessions = 0;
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
