// Texts crossing between the user interface (wide) and the session (the profile's code page),
// and the session sends the talk commands make. Window thread only.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <initializer_list>

#include "client/chat_event.h"

// The status tab is the tab whose name begins with these seven characters.
inline constexpr char kStatusTabPrefix[] = ".status";

// text in the session's code page (ClientState::settings.code_page) in out (size bytes, always
// terminated). Returns the bytes written, or -1 when the text did not fit whole (out then holds
// a cut copy that must not be sent).
int to_session_text(QStringView text, char* out, std::size_t size);

// Session bytes as wide text.
QString from_session_text(const char* text);

// Reads the selected tab's name into ClientState::input.tab_name and, converted, into
// input.tab_name_converted. false when no tab is selected (or the name does not convert whole).
bool read_selected_tab_name();

// As read_selected_tab_name for tab index; false for a bad index.
bool read_tab_name(int index);

// True when name (session bytes) names the status tab.
bool is_status_tab(const char* name);

// irc_queue_message on the client's session with these arguments (never changed by the send):
// the line goes out after every line queued before it, without the window waiting for the
// server. 0 when queued; -1 when refused, or when the server has taken nothing for so long that
// the queue is full: then "not sent: the server is not reading" is told in the selected tab.
// While the session has labeled-response, a query (WHOIS, WHOWAS, WHO, LIST, MODE, NAMES) goes
// out with a label, so that its replies are shown in the selected tab.
int session_send(int code, std::initializer_list<const char*> args);

// While the server echoes the user's own lines (echo-message), a sent message, notice or action
// to target is shown when its echo comes back, not now: true when it waits for it (a line not
// echoed in time is told in the selected tab as not delivered). False while the server does not
// echo: the caller shows the line itself.
bool awaits_echo(EventKind kind, const QString& target, const QString& text);
