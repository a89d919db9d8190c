#include "client/connection.h"

#include "platform/event.h"

#include <QString>
#include <QWidget>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "client/alerts.h"
#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/flow_wait.h"
#include "client/message_hold.h"
#include "client/receive_thread.h"
#include "platform/message_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "platform/window_thread.h"
#include "ui/chat_window.h"
#include "ui/client_controls.h"
#include "ui/message_view.h"

namespace {

constexpr char16_t kConfigInvalid[] = u"Config file is invalid.";
constexpr char16_t kEventFailed[] = u"Critical error: CreateEvent() failed.";
constexpr char16_t kThreadFailed[] = u"Critical error: CreateThread() failed.";
constexpr char16_t kConnected[] = u"CONNECTED";
constexpr char16_t kDisconnected[] = u"DISCONNECTED";
constexpr char16_t kStatusTab[] = u".status";
constexpr char16_t kAlertSound[] = u"alert.wav";

// Set by a successful client_start, cleared by the shutdown: the shutdown runs once.
bool session_machinery_up = false;

void show_error(QWidget* window, const char16_t* text) {
  message_box(window, QString::fromUtf16(text), QString(), MessageIcon::Error, MessageButtons::Ok);
}

// Loading re-initialises the session, so the receive thread must be done with it first.
int reload_profile() {
  receive_thread_release_session();
  ClientState& state = client_state();
  return profile_load(&state.session, &state.settings, state.profile_file);
}

// Destroyed later, not at once: the switch may run inside a click on one of the old bar's keys.
void destroy_menu_bar() {
  ClientState& state = client_state();
  if (SoftKeyBar* old = state.menu_bar) {
    old->hide();
    old->deleteLater();
  }
  state.menu_bar = nullptr;
}

void switch_menu_bar(QWidget* window, int id) {
  destroy_menu_bar();
  menu_bar_create(window, id);
}

void append_to_every_tab(const char16_t* text) {
  chat_view_append_all(client_state().tab_control, text, nullptr, BREAK_PLAIN);
}

void connection_ended() {
  chat_view_append_all_reset(client_state().tab_control, kDisconnected, nullptr, BREAK_PLAIN);
}

// connected is cleared (and the receive thread out of the session) before the socket closes.
void disconnect_session() {
  ClientState& state = client_state();
  receive_thread_release_session();
  irc_disconnect(&state.session, state.settings.quit);
}

void went_online() {
  ClientState& state = client_state();
  state.connected.store(1);
  append_to_every_tab(kConnected);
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

bool start_receive_thread(QWidget* window) {
  try {
    client_state().receive_thread = std::thread(receive_thread, window);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

int connect_once() { return irc_connect(&client_state().session); }

// A count of r gives r attempts (one for 0 or 1), each failure followed by the pause.
int connect_with_retries(int retries) {
  int left = retries;
  while (connect_once() != 0) {
    std::this_thread::sleep_for(kReconnectPause);
    if (--left <= 0) return -1;
  }
  return 0;
}

}  // namespace

int client_start(QWidget* window) {
  ClientState& state = client_state();
  if (WSAinit_tcp() != 0) return -1;
  state.connected.store(0);
  state.running.store(1);
  state.wake_event = new (std::nothrow) tarnwick::platform::AutoResetEvent;
  if (state.wake_event == nullptr) {
    state.running.store(0);
    show_error(window, kEventFailed);
    return -1;
  }
  if (!start_receive_thread(window)) {
    state.running.store(0);
    show_error(window, kThreadFailed);
    close_wake_event();
    return -1;
  }
  user_or_program_file_path(kAlertSound, state.alert_sound_path);
  if (profile_load(&state.session, &state.settings, state.profile_file) != 0) {
    show_error(window, kConfigInvalid);
    end_receive_thread();
    close_wake_event();
    return -1;
  }
  state.led_timer = 0;
  menu_bar_create(window, kOfflineMenuBar);
  client_controls_create(window);
  chat_window_create(window, state.tab_control, kStatusTab, CHAT_PLAIN);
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
  client_controls_destroy();
  destroy_menu_bar();
  end_receive_thread();
  close_wake_event();
  led_flash_cancel();
  irc_destroy(&state.session);
  std::memset(&state.settings, 0, sizeof state.settings);
  WSAdestroy_tcp();
}

int client_connect(QWidget* window) {
  ClientState& state = client_state();
  if (state.connected.load() != 0) return -1;
  ClientMessageHold hold;
  client_send_message(UM_BUSY);
  if (reload_profile() != 0) {
    client_send_message(UM_IDLE);
    show_error(window, kConfigInvalid);
    return -1;
  }
  if (run_while_window_waits(connect_once) != 0) {
    client_send_message(UM_IDLE);
    return -1;
  }
  went_online();
  switch_menu_bar(window, kOnlineMenuBar);
  state.wake_event->set();
  client_send_message(UM_IDLE);
  return 0;
}

int client_reconnect(QWidget* window) {
  ClientState& state = client_state();
  if (state.connected.load() == 0) return -1;
  client_send_message(UM_BUSY);
  disconnect_session();
  // Held only from here: until the receive thread is out of the session, its calls must run.
  ClientMessageHold hold;
  connection_ended();
  if (reload_profile() != 0) {
    switch_menu_bar(window, kOfflineMenuBar);
    client_send_message(UM_IDLE);
    show_error(window, kConfigInvalid);
    return -1;
  }
  const int retries = state.settings.reconnect_retries;
  if (run_while_window_waits([retries] { return connect_with_retries(retries); }) != 0) {
    switch_menu_bar(window, kOfflineMenuBar);
    client_send_message(UM_IDLE);
    return -1;
  }
  went_online();
  state.wake_event->set();
  client_send_message(UM_IDLE);
  return 0;
}

void client_disconnect(QWidget* window) {
  if (client_state().connected.load() == 0) return;
  disconnect_session();
  connection_ended();
  switch_menu_bar(window, kOfflineMenuBar);
}
