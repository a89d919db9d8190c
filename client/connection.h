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
// The soft-key bar shows the connection state: kOfflineMenuBar (Connect) while offline,
// kOnlineMenuBar (Disconnect and the channel commands) while online, kConnectingMenuBar (Cancel)
// while a connect or reconnect runs, kChangedCertificateMenuBar (Certificate, Options) offline
// while a changed server certificate waits for the user (client/tls_trust.h).
//
// Every blocking step of a flow can be ended at once (client_cancel_flow): the Cancel key does
// so, and so does a close, which then runs when the flow has ended. A session that the server
// ends within kShortSession of its registration is followed by the reconnect pause, as a failed
// attempt is; when a reconnect made it, it counts as that attempt failing. So a server that
// throws the client out at once sees reconnect_retries reconnects after the first loss, 7.5 s
// apart, and then the client gives up.
#pragma once

#include <chrono>
#include <cstdint>

#include "resources/resource_ids.h"

class ClientScreens;
class QWidget;

// The pause after each failed attempt of a reconnect.
inline constexpr std::chrono::milliseconds kReconnectPause{7500};
// A session lost sooner than this after its registration was a failed attempt.
inline constexpr std::chrono::seconds kShortSession{30};

// The receive thread's messages name the state they were sent in, so one that a flow of the
// user's overtook does nothing when its turn comes. 0 means no such condition (the user's own
// commands, the start-up's connect).
using FlowStamp = std::uintptr_t;

// The number of the connection now up (or last up): a lost-link UM_RECONNECT or UM_DISCONNECT
// carries it and is stale once another connection came or the client went offline.
FlowStamp client_connection_stamp();
// Changes with every connect, reconnect and disconnect: the reconnect question's UM_CONNECT
// carries the stamp of the moment the question was asked.
FlowStamp client_state_stamp();

// Sets up the session machinery of the client window: flags, wake event, receive thread, alert
// sound path, profile (ClientState::profile_file), offline soft-key bar, the window's children,
// the status tab ".status", and a posted UM_CONNECT when the profile connects on start-up.
// screens make the session's lines, windows, bars and message boxes appear from now on (they
// must outlive it).
// 0, or -1 after showing why ("Config file is invalid.", "Critical error: ...") with nothing left
// running.
int client_start(QWidget* window, ClientScreens& screens);

// Takes it all down: QUIT with the profile's quit message when connected, children and soft-key
// bar destroyed, receive thread ended, LED off, session and settings cleared. Runs once per
// successful client_start; later calls do nothing.
void client_shutdown();

// Reloads the profile and connects. The engine registers; the perform commands, the join delay
// and the joins are the flow's own steps after that, so a stop among them says QUIT to the
// registered session. -1 when already connected, when the profile is invalid
// (after "Config file is invalid.") or when the connection or registration fails or is
// cancelled; the caller shows "FAILED TO CONNECT".
int client_connect();

// Disconnects and connects again with the reloaded profile, trying reconnect_retries times (at
// least once) with kReconnectPause after each failure. lost_link is true when the receive thread
// asks because the server ended the session: a short session then has its pause first, and when
// a reconnect made it, that attempt failed and the run goes on with the attempts it has left.
// Otherwise (the user's own reconnect, a session that lasted) a new run begins. -1 when offline,
// when the profile is invalid, when it was cancelled or every attempt failed, leaving the client
// offline; the caller shows "FAILED TO RECONNECT".
int client_reconnect(bool lost_link = false);

// Sends QUIT with the profile's quit message and closes the connection; nothing while offline.
void client_disconnect();

// Ends the connect or reconnect in progress at once: the name lookup, TCP connect,
// registration, perform commands, join delay or pause it is in fails, and so does the flow.
// Nothing when no flow runs. Window thread.
void client_cancel_flow();

// For a close: cancels the flow in progress and answers every message box the flows and the
// receive thread show, so whatever the client is inside ends soon. Window thread.
void client_stop_flows();
