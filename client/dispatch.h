// What each kind of server message is: the typed event (client/chat_event.h) it becomes, which the
// session model takes in and announces to its subscribers, and the NAMES request after a
// member-mode change. The receive thread hands the messages it has at hand over to the window
// thread together, where they are carried out.
#pragma once

#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Room of the parameter array; the engine fills at most 6 entries.
inline constexpr int kMostParams = 15;
// Room of the wide copies of one message's parameters, terminators included: they are pieces of
// one line of at most 512 bytes, and no code page gives more UTF-16 units than bytes.
inline constexpr int kWideLineSize = 512 + kMostParams;

// One message as irc_recv_message returned it, with the wide copies of its parameters.
struct IncomingMessage {
  int kind;
  int count;          // N: entries of params and wide
  char** params;      // P: narrow, in the profile's code page
  QStringView* wide;  // W: P converted to wide text, each followed by a terminating 0
  // IRC_RECV_OTHER: the line's command word ("372", "INVITE"), which no parameter holds; null
  // where it is not known.
  const char* command = nullptr;
  std::string_view tags;  // its IRCv3 tags as the engine unpacked them (irc_t::recv_tags)
  bool replayed = false;  // it came inside a batch of replayed history
  std::string_view batch;         // the batch it came in, as irc_t::recv_batch; empty outside one
  std::uint32_t batch_serial = 0;  // irc_t::recv_batch_serial
};

// Converts params[0..count) with the profile's code page into text (kWideLineSize units), one
// after another, and points wide[0..count) at them. Text that does not fit is cut. Returns the
// units of text used, terminators included.
std::size_t convert_params(char* const* params, int count, char16_t* text, QStringView* wide);

// The command word of a line the engine classified as none of its kinds (IRC_RECV_OTHER): the
// engine keeps the prefix's parts and the rest, cut apart in place, and the command stands
// between them. Null for another kind or shape.
const char* other_message_command(int kind, char* const* params, int count);

// Carries out messages[0..count) in order: each becomes an event of session_model(). Window thread
// only; the call counts as one the window thread runs for the receive thread (client_busy() holds
// while it runs). A message with fewer parameters than its kind needs is dropped without a word.
void run_messages(IncomingMessage* messages, int count);
