// ChatEvent: one classified server line (or a change of the connection) as the session model
// announces it, before anybody has decided how it looks. The screens format it into a line, a log
// writer would store its fields, the alert rule reads its flags.
//
// The texts are views: into the receive thread's hand-over batch for a server line, or into the
// model's own strings. They stay valid while the event is being delivered, which is a direct call
// on the window thread; a subscriber that keeps an event for later, or hands it to another
// thread, copies what it needs (StoredChatEvent).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

enum class EventKind : std::uint8_t {
  Message,      // PRIVMSG; text is the message; subject the ranks' prefix of "@#c" (STATUSMSG)
  Action,       // CTCP ACTION; text is what follows "ACTION "; subject as for Message
  Notice,       // NOTICE; subject as for Message
  CtcpRequest,  // any other CTCP; text is the request's word (never answered)
  Join,         // conversation is the channel; subject the member's account, where known
  Part,         // text is the reason, if any (has_reason)
  Quit,         // one event per conversation the member was in; text is the reason (has_reason)
  Kick,         // subject is the member kicked, text the reason (has_reason)
  Nick,         // one event per conversation the member is in; subject is the new nick
  Topic,        // a member set the topic: text
  TopicIs,      // the topic on joining (332): text
  ChannelMode,  // modes is the mode word, text its argument (has_reason: there is one)
  UserMode,     // subject is the target, modes the mode word
  Names,        // one NAMES reply line was merged into conversation's members
  NickInUse,    // 433 after registration: the selected conversation hears of it
  ServerText,   // any other command: text is its words as received, each + " "
  ServerReply,  // a numeric reply: text is what it says, as a person reads it
  ServerError,  // ERROR, the server's last word before it closes the link: text is its reason
  JoinFailed,   // a numeric refusing a join of an open channel: text is the server's reason
  ClientNotice,  // the client's own word on the session (a login or TLS outcome): text
  // One event per channel the member is in, each changing what the model knows of them:
  Away,         // away-notify: text is the away message; without one (no reason) the member is back
  Account,      // account-notify: subject is the account, "*" for none
  HostChange,   // chghost: subject is the new user, text the new host
  Invited,      // invite-notify: subject was invited to conversation by the source
  Connected,    // the connection came up: every conversation hears of it
  Disconnected  // the connection ended: every conversation hears of it, members are gone
};

enum class ConversationKind : std::uint8_t { Status, Channel, Private };

// Flags of an event.
enum EventFlag : std::uint8_t {
  EVENT_OWN = 1,          // the source is the user's own nick
  EVENT_MENTIONS_ME = 2,  // the text names the user's nick (and the source is somebody else)
  EVENT_HISTORY = 4,      // replayed history rather than news
  EVENT_HAS_REASON = 8,   // the optional last text (reason, mode argument) was given
  EVENT_SERVER_TIME = 16, // time is the server's own stamp of the line (server-time), not its arrival
};

// Where a line came from: a nick with its user and host, or a server (only `nick` set).
struct EventSource {
  QStringView nick;
  QStringView user;
  QStringView host;
  bool server = false;
};

// An IRCv3 message tag as received: key and unescaped value.
using EventTag = std::pair<QStringView, QStringView>;

// The conversation an event belongs to, when it is one; empty for every conversation (Connected,
// Disconnected) and for the selected one (NickInUse).
struct ChatEvent {
  EventKind kind = EventKind::ServerText;
  std::chrono::system_clock::time_point time;  // when it arrived, or the server's time
  EventSource source;
  QStringView conversation;
  // The kind of that conversation, where the model has it open (Status otherwise).
  ConversationKind conversation_kind = ConversationKind::Status;
  QStringView text;
  QStringView subject;  // the kicked member, the new nick, the user-mode target
  QStringView modes;
  std::span<const QStringView> words;  // ServerText: every word of the line as received
  std::span<const EventTag> tags;  // in the order received
  std::uint8_t flags = 0;
  // The IRCv3 batch the line came in: its type and parameters ("netsplit a.example b.example")
  // and a number that tells the batches of a connection apart; empty and 0 outside a batch.
  std::string_view batch;
  std::uint32_t batch_serial = 0;

  bool has(EventFlag flag) const { return (flags & flag) != 0; }
};

// An event with copies of its texts, for a subscriber that keeps it.
struct StoredChatEvent {
  EventKind kind = EventKind::ServerText;
  std::chrono::system_clock::time_point time;
  QString nick, user, host;
  bool server = false;
  QString conversation, text, subject, modes;
  ConversationKind conversation_kind = ConversationKind::Status;
  QStringList words;
  std::vector<std::pair<QString, QString>> tags;
  std::uint8_t flags = 0;

  static StoredChatEvent from(const ChatEvent& event);
};

inline StoredChatEvent StoredChatEvent::from(const ChatEvent& e) {
  StoredChatEvent s;
  s.kind = e.kind;
  s.time = e.time;
  s.nick = e.source.nick.toString();
  s.user = e.source.user.toString();
  s.host = e.source.host.toString();
  s.server = e.source.server;
  s.conversation = e.conversation.toString();
  s.conversation_kind = e.conversation_kind;
  s.text = e.text.toString();
  s.subject = e.subject.toString();
  s.modes = e.modes.toString();
  for (QStringView word : e.words) s.words.push_back(word.toString());
  for (const auto& [key, value] : e.tags) s.tags.emplace_back(key.toString(), value.toString());
  s.flags = e.flags;
  return s;
}
