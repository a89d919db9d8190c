// What each kind of server message does in the client: the lines it shows (text, colour, line
// mode, target tab), the chat windows it opens, the nick-list edits, the alert and the NAMES
// request after a member-mode change. Called on the receive thread; the messages it has at hand are
// carried over to the window thread together, in one hand-over.
#pragma once

#include <cstdint>

class QWidget;

// Room of each wide parameter copy, terminator included.
inline constexpr int kWideParamSize = 1024;
// Room of the parameter array; the engine fills at most 6 entries.
inline constexpr int kMostParams = 15;

// One message as irc_recv_message returned it, with the wide copies of its parameters.
struct IncomingMessage {
  int kind;
  int count;                         // N: entries of params and wide
  char** params;                     // P: narrow, in the profile's code page
  char16_t (*wide)[kWideParamSize];  // W: P converted to wide text
};

// Converts params[0..count) into wide (kMostParams rows) with the profile's code page.
void convert_params(char** params, int count, char16_t (*wide)[kWideParamSize]);

// Carries out messages[0..count) in order, all in one hand-over to the window thread. window is
// the client window (the alerts' owner). A message with fewer parameters than its kind needs is
// dropped without a word.
void dispatch_messages(QWidget* window, IncomingMessage* messages, int count);
