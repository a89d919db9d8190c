// The life of the client's connection: start, connect, reconnect, disconnect and shutdown. All
// five run on the window thread, serving the client window's messages (UM_CONNECT, UM_RECONNECT,
// UM_DISCONNECT) and its creation and close.
//
// Connecting keeps the order of a blocking connect (wait cursor, profile reload, registration,
// perform commands, the auto-join delay, the joins, then the receive thread released), but the
// registration and the pauses between reconnect attempts run on a helper thread while the window
// thread waits in an event loop of its own: the window repaints and its timers run, user input
// is not acted on, and client window messages are held until the flow has ended.
//
// The soft-key bar shows the connection state: bar 201 (Connect) while offline, 202 (Disconnect
// and the channel commands) while online.
#pragma once

#include <chrono>

class QWidget;

inline constexpr int kOfflineMenuBar = 201;
inline constexpr int kOnlineMenuBar = 202;

// The pause after each failed attempt of a reconnect.
inline constexpr std::chrono::milliseconds kReconnectPause{7500};

// Sets up the session machinery of the client window: flags, wake event, receive thread, alert
// sound path, profile (ClientState::profile_file), offline soft-key bar, the window's children,
// the status tab ".status", and a posted UM_CONNECT when the profile connects on start-up.
// 0, or -1 after showing why ("Config file is invalid.", "Critical error: ...") with nothing left
// running.
int client_start(QWidget* window);

// Takes it all down: QUIT with the profile's quit message when connected, children and soft-key
// bar destroyed, receive thread ended, LED off, session and settings cleared. Runs once per
// successful client_start; later calls do nothing.
void client_shutdown();

// Reloads the profile and connects. -1 when already connected, when the profile is invalid
// (after "Config file is invalid.") or when the connection or registration fails; the caller
// shows "FAILED TO CONNECT".
int client_connect(QWidget* window);

// Disconnects and connects again with the reloaded profile, trying reconnect_retries times (at
// least once) with kReconnectPause after each failure. -1 when offline, when the profile is
// invalid or every attempt failed, leaving the client offline; the caller shows "FAILED TO
// RECONNECT".
int client_reconnect(QWidget* window);

// Sends QUIT with the profile's quit message and closes the connection; nothing while offline.
void client_disconnect(QWidget* window);
