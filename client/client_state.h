// ClientState: the one process-wide record that the client window, its receive thread, the
// connection flows and the alerts share.
//
// The window thread writes every field but led_timer; the receive thread reads connected,
// running, wake_event, reader_settings, window_title and alert_sound_path (and settings only
// inside calls the window thread runs for it), reads and sends
// through session (whose sends take the session's own lock), and writes only led_timer (through
// the alerts, under their lock). connected and running are read by the receive thread without a
// lock, so they are atomic. The record is never freed; client_shutdown closes what it holds.
// The profile manager uses only module_path, dpi_x and dpi_y.
//
// No widget is kept here: the screens keep theirs (ui/client_widgets.h) and are asked through
// ClientScreens (client/screens.h).
#pragma once

// Qt's "slots" keyword macro would eat list_t's field of that name (reached through the
// profile and session headers) when a Qt header came first.
#pragma push_macro("slots")
#undef slots
#include "config/profile.h"
#include "irc/irc.h"
#pragma pop_macro("slots")

#include <atomic>
#include <cstdint>
#include <thread>

namespace tarnwick::platform {
class AutoResetEvent;
}
class ClientScreens;

// Wide texts of the record hold at most 255 characters and the terminator.
inline constexpr int kStateTextSize = 256;

// Scratch buffers of the Send command: the typed text and the selected tab's name, wide and in
// the session's code page, the own nick and the echoed line.
struct InputBuffers {
  char16_t text[1024];
  char text_converted[1024];
  char16_t tab_name[kStateTextSize];
  char tab_name_converted[kStateTextSize];
  char16_t own_nick[kStateTextSize];
  char16_t echo[1024];
};

// What the receive thread reads of the running connection's settings: copied when the
// connection came up, so the preferences dialog saving meanwhile changes nothing under it.
struct ReaderSettings {
  std::atomic<uint32_t> code_page{0};
  std::atomic<int> reconnect_retries{0};
  std::atomic<std::uintptr_t> connection{0};  // the connection's number (client_connection_stamp)
};

struct ClientState {
  // Set by start-up.
  char16_t module_path[kStateTextSize] = {};   // full path of the program file
  char16_t window_title[kStateTextSize] = {};  // the main window's title
  uint32_t view_background = 0x00FFFFFF;        // 0x00BBGGRR, white
  uint32_t default_text_colour = 0;             // black: lines appended without a colour

  // Set when the client window is created and at every resize.
  char16_t profile_file[kStateTextSize] = {};  // the profile's file name, in the program's folder
  int dpi_x = 0;
  int dpi_y = 0;

  // The session and the running profile's client settings.
  irc_t session = {};
  ProfileSettings settings = {};
  std::atomic<int> connected{0};  // 1 while a registered session is up
  std::atomic<int> running{0};    // 1 from client start until shutdown begins
  ReaderSettings reader_settings;

  // The receive thread and what wakes it (created by client_start, closed by client_shutdown).
  tarnwick::platform::AutoResetEvent* wake_event = nullptr;
  std::thread receive_thread;

  // Alerts.
  char16_t alert_sound_path[kStateTextSize] = {};  // the program's folder and "alert.wav"
  int led_timer = 0;  // id of the pending LED switch-off timer; 0 when none

  // What makes the screens act (client/screens.h); set by client_start, used on the window thread.
  ClientScreens* screens = nullptr;

  InputBuffers input = {};
};

// The one record. Call from any thread; the rules above say who may touch which field.
ClientState& client_state();

// Puts the record back in its state at program load, for tests. The receive thread must have
// ended (joined) and the session been destroyed first.
void client_state_reset();
