#include "client/dispatch.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "base/codepage.h"
#include "client/channel_list.h"
#include "client/asked_replies.h"
#include "client/chat_event.h"
#include "client/client_state.h"
#include "client/ignore_masks.h"
#include "client/event_tags.h"
#include "client/mentions.h"
#include "client/message_hold.h"
#include "client/names_requests.h"
#include "client/own_echoes.h"
#include "client/server_replies.h"
#include "client/seen_history.h"
#include "client/session_model.h"
#include "client/whois_replies.h"
#include "irc/tags.h"
#include "irc/text.h"
#include "resources/resources.h"
#include "platform/paint_hold.h"

namespace {

// A NAMES reply reaches the window thread in several batches: the window paints once the reply
// has ended, not between two of its batches, where a paint of the new channel's tab lengthened a
// big reply by a sixth. A reply that stalls is painted after this long.
constexpr std::chrono::milliseconds kNamesPaintHold{50};

constexpr char kActionPrefix[] = "ACTION ";
constexpr int kActionPrefixLength = 7;

struct Context {
  IncomingMessage& message;
  std::chrono::system_clock::time_point arrived;
  LineTiming timing;
  std::span<const EventTag> tags;

  QStringView w(int i) const { return message.wide[i]; }
  const char* p(int i) const { return message.params[i]; }
  int n() const { return message.count; }
};

// What every event of a line has: its kind, time, tags and whether it is history.
void stamp(const Context& c, ChatEvent& event, EventKind kind) {
  event.kind = kind;
  event.time = c.timing.time;
  event.tags = c.tags;
  if (c.timing.server_time) event.flags |= EVENT_SERVER_TIME;
  if (c.timing.history) event.flags |= EVENT_HISTORY;
  event.batch = c.message.batch;
  event.batch_serial = c.message.batch_serial;
}

// The event of a line whose prefix is nick!user@host (w(0..2)).
ChatEvent from_user(const Context& c, EventKind kind) {
  ChatEvent event;
  stamp(c, event, kind);
  event.source = EventSource{c.w(0), c.w(1), c.w(2), false};
  if (std::strcmp(c.p(0), client_state().session.nick) == 0) event.flags |= EVENT_OWN;
  return event;
}

// The event of a line from a server (or a bare nick): only its name.
ChatEvent from_server(const Context& c, EventKind kind) {
  ChatEvent event;
  stamp(c, event, kind);
  event.source = EventSource{c.w(0), {}, {}, true};
  return event;
}

void apply(ChatEvent& event) { session_model().apply(event); }

// A list of the profile's (the highlight words, the ignore masks) as Parsed, read again only when
// the profile's text changed: a flood of lines costs one comparison of the text each.
template <typename Parsed>
const Parsed& parsed_list(const char* list) {
  static std::string read_from;
  static Parsed parsed;
  if (read_from != list) {
    read_from = list;
    parsed = Parsed(QString::fromUtf8(list));
  }
  return parsed;
}

const HighlightWords& highlight_words() {
  return parsed_list<HighlightWords>(client_state().settings.highlight);
}

// Changed by /ignore and by a reload of the profile.
const IgnoreMasks& ignore_masks() { return parsed_list<IgnoreMasks>(client_state().settings.ignore); }

// True when the sender of a line whose prefix took the first prefix_parts parameters is on the
// ignore list. A prefix without user and host is matched by its nick alone.
bool from_ignored(const Context& c, int prefix_parts) {
  const IgnoreMasks& masks = ignore_masks();
  if (masks.empty() || prefix_parts < 1) return false;
  const bool whole = prefix_parts >= 3;
  return masks.matches(c.w(0), whole ? c.w(1) : QStringView(), whole ? c.w(2) : QStringView(),
                       session_model().case_mapping());
}

// Messages, notices and CTCPs carry a target and a text after the prefix.
bool message_from_ignored(const Context& c) { return from_ignored(c, c.n() - 2); }

QString seconds_text(std::chrono::steady_clock::duration elapsed) {
  return QString::number(std::chrono::duration<double>(elapsed).count(), 'f', 2);
}

// The answer to the user's /ping, in the tab where it was typed; false when token is not one the
// user sent.
bool show_ping_answer(QStringView who, QStringView token) {
  const std::optional<PingAnswer> answer = ping_answered(token);
  if (!answer) return false;
  const QString line = QString::fromUtf8(resource_string(IDS_PING_REPLY))
                           .arg(who.toString(), seconds_text(answer->round_trip));
  session_model().tell(answer->tab, line);
  return true;
}

// :bob!u@h NOTICE me :\1PING token\1   (a CTCP reply to the user's /ping)
bool answers_ctcp_ping(const Context& c) {
  constexpr QStringView kPing = u"\1PING ";
  QStringView text = c.w(4);
  if (!text.startsWith(kPing)) return false;
  text = text.sliced(kPing.size());
  if (text.endsWith(u'\1')) text.chop(1);
  return show_ping_answer(c.w(0), text);
}

// A line of the user's own, echoed back by a bouncer or the server, names the user without
// being news to them.
void mark_if_named(const Context& c, QStringView text, ChatEvent& event) {
  const ClientState& state = client_state();
  if (tarnwick::irc::compare_nocase(c.p(0), state.session.nick, SIZE_MAX) == 0) return;
  if (names_user(text, session_model().own_nick(), highlight_words(), state.session.casemapping))
    event.flags |= EVENT_MENTIONS_ME;
}

// The length of the prefix of a message to a channel's ranks only ("@#c", "+#c"): the server's
// STATUSMSG, or its member prefixes until it names them. 0 for any other target.
std::size_t ranks_prefix_length(const char* target) {
  const irc_t& session = client_state().session;
  const char* ranks = session.statusmsg[0] != '\0' ? session.statusmsg : session.prefix_symbols;
  std::size_t length = 0;
  while (target[length] != '\0' && std::strchr(ranks, target[length]) != nullptr) ++length;
  if (length == 0 || irc_validate_channel(&session, target + length) != 0) return 0;
  return length;
}

// A message to every user of a server or a host mask ("$*.example") or to "*" is the server's
// word to all: it goes where the server's own lines go.
bool is_broadcast(const char* target) { return target[0] == '$' || std::strcmp(target, "*") == 0; }

// The user's own line to a nick, as the server echoes it (or a bouncer tells of one sent from
// another client): it belongs with the nick talked to. A message opens that conversation; a
// notice goes there only when it is open, else to ".status" as other notices do.
const Conversation* own_private_conversation(const Context& c, bool is_notice) {
  SessionModel& model = session_model();
  if (!is_notice) return model.open(c.w(3), ConversationKind::Private);
  if (const Conversation* talk = model.find(c.w(3)); talk != nullptr && talk->kind == ConversationKind::Private)
    return talk;
  return model.find(kStatusConversation);
}

// An own line's echo answers the line the user sent, which was not shown when sent.
void take_own_echo(const Context& c, const ChatEvent& event) {
  if ((event.flags & EVENT_OWN) != 0) echo_arrived(event.kind, c.w(3), event.text);
}

// A channel message opens (or reopens) the channel's conversation, also when it was sent to the
// channel's ranks only; a private message or action opens the sender's; a notice to the user and
// a message to all go to the status conversation. A message whose conversation found no room is
// dropped (the model counts it for ".status").
void route_message(const Context& c, ChatEvent& event, bool is_notice) {
  SessionModel& model = session_model();
  const Conversation* talk = nullptr;
  const auto ranks = static_cast<qsizetype>(ranks_prefix_length(c.p(3)));
  if (ranks > 0) {
    event.subject = c.w(3).first(ranks);
    talk = model.open(c.w(3).sliced(ranks), ConversationKind::Channel);
  } else if (irc_validate_channel(&client_state().session, c.p(3)) == 0) {
    talk = model.open(c.w(3), ConversationKind::Channel);
  } else if ((event.flags & EVENT_OWN) != 0 && !is_broadcast(c.p(3))) {
    talk = own_private_conversation(c, is_notice);
  } else if (is_notice || is_broadcast(c.p(3))) {
    event.conversation = kStatusConversation;
    apply(event);
    return;
  } else {
    talk = model.open(c.w(0), ConversationKind::Private);
  }
  if (talk == nullptr) return;
  event.conversation = talk->name;
  event.conversation_kind = talk->kind;
  // Only a tagged line can be told from another (msgid, server time): an untagged one is news.
  if (!event.tags.empty() && !seen_history().take(event)) return;
  apply(event);
}

// :irc.example NOTICE me :text   (P: server, target, text): the server's word, in ".status".
// A line without a prefix names the server as the host the session connected to.
void on_server_message(const Context& c, EventKind kind) {
  ChatEvent event = from_server(c, kind);
  const QString host = QString::fromUtf8(client_state().session.host);
  if (event.source.nick.isEmpty()) event.source.nick = host;
  event.text = c.w(2);
  event.conversation = kStatusConversation;
  apply(event);
}

// :a!u@h PRIVMSG #c :hello   /   :a!u@h NOTICE me :text   /   :srv NOTICE me :text
void on_message(const Context& c, EventKind kind) {
  if (c.n() == 3) {
    on_server_message(c, kind);
    return;
  }
  if (c.n() < 5) return;
  if (message_from_ignored(c)) return;
  if (kind == EventKind::Notice && answers_ctcp_ping(c)) return;
  ChatEvent event = from_user(c, kind);
  event.text = c.w(4);
  mark_if_named(c, event.text, event);
  take_own_echo(c, event);
  route_message(c, event, kind == EventKind::Notice);
}

void on_privmsg(const Context& c) { on_message(c, EventKind::Message); }
void on_notice(const Context& c) { on_message(c, EventKind::Notice); }

// :a!u@h PRIVMSG #c :\1ACTION waves\1   /   :a!u@h PRIVMSG me :\1VERSION\1
void on_ctcp(const Context& c) {
  if (message_from_ignored(c)) return;
  if (std::strncmp(c.p(4), kActionPrefix, kActionPrefixLength) != 0) {
    // A request: shown with who asked, never answered. Its arguments (a PING's token, a
    // timestamp) say nothing to the user.
    ChatEvent event = from_user(c, EventKind::CtcpRequest);
    // The server's echo of the user's own request: nobody asked the user anything.
    if ((event.flags & EVENT_OWN) != 0) return;
    event.conversation = kStatusConversation;
    const QStringView request = c.w(4);
    const qsizetype blank = request.indexOf(u' ');
    event.text = blank < 0 ? request : request.first(blank);
    apply(event);
    return;
  }
  ChatEvent event = from_user(c, EventKind::Action);
  // The prefix is ASCII, which every code page turns into as many wide units.
  event.text = c.w(4).mid(kActionPrefixLength);
  mark_if_named(c, event.text, event);
  take_own_echo(c, event);
  route_message(c, event, false);
}

// :old!u@h NICK :new
void on_nick(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Nick);
  event.subject = c.w(3);
  apply(event);
}

// Most lines asked of a server that names no bound of its own: a long absence is worth its
// last thousand lines, not a flood of every line since.
constexpr int kMostHistoryAsked = 1000;

// After a (re)join, what the channel said since the last line the user saw of it, as far as the
// server keeps it. Nothing is asked of a channel never seen.
void ask_for_missed_lines(QStringView channel) {
  irc_t& session = client_state().session;
  if ((irc_get_capabilities(&session) & (IRC_CAP_CHATHISTORY | IRC_CAP_DRAFT_CHATHISTORY)) == 0) return;
  const QString after = seen_history().after_reference(channel);
  if (after.isEmpty()) return;
  const int limit = session.chathistory_limit > 0 ? std::min(session.chathistory_limit, kMostHistoryAsked)
                                                  : kMostHistoryAsked;
  QByteArray line = QStringLiteral("CHATHISTORY AFTER %1 %2 %3").arg(channel, after, QString::number(limit)).toUtf8();
  char* args[] = {line.data()};
  irc_queue_message(&session, IRC_SEND_RAW, args, 1);
}

// :a!u@h JOIN :#c   /   :a!u@h JOIN #c account :real name   (extended-join; "*": no account)
void on_join(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Join);
  event.conversation = c.w(3);
  if (c.n() > 4) event.subject = c.w(4);
  apply(event);
  if (event.has(EVENT_OWN)) ask_for_missed_lines(event.conversation);
}

// The optional last text at w(at) (a reason, an away message), when the line has it.
void take_reason(const Context& c, int at, ChatEvent& event) {
  if (c.n() <= at) return;
  event.text = c.w(at);
  event.flags |= EVENT_HAS_REASON;
}

// :a!u@h AWAY :gone fishing   /   :a!u@h AWAY   (back)
void on_away(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Away);
  take_reason(c, 3, event);
  apply(event);
}

// :a!u@h ACCOUNT account   ("*": logged out)
void on_account(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Account);
  event.subject = c.w(3);
  apply(event);
}

// :a!old@old.host CHGHOST new new.host
void on_chghost(const Context& c) {
  ChatEvent event = from_user(c, EventKind::HostChange);
  event.subject = c.w(3);
  event.text = c.w(4);
  apply(event);
}

// :a!u@h INVITE bob :#c   (invite-notify: somebody else invited to a channel the user is in) is
// told in that channel; an invitation of the user's own stays the server's word in ".status".
bool shows_invite_of_other(const Context& c) {
  if (c.n() != 4 || c.message.command == nullptr || std::strcmp(c.message.command, "INVITE") != 0)
    return false;
  const QList<QStringView> words = c.w(3).tokenize(u' ', Qt::SkipEmptyParts).toContainer();
  if (words.size() != 2 || equal_folded(words[0], session_model().own_nick())) return false;
  const QStringView channel = words[1].startsWith(u':') ? words[1].sliced(1) : words[1];
  const Conversation* talk = session_model().find(channel);
  if (talk == nullptr || talk->kind != ConversationKind::Channel) return false;
  ChatEvent event = from_user(c, EventKind::Invited);
  event.subject = words[0];
  event.conversation = talk->name;
  event.conversation_kind = talk->kind;
  apply(event);
  return true;
}

// :a!u@h PART #c [:reason]
void on_part(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Part);
  event.conversation = c.w(3);
  take_reason(c, 4, event);
  apply(event);
}

// :a!u@h QUIT [:reason]
void on_quit(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Quit);
  take_reason(c, 3, event);
  apply(event);
}

// :a!u@h KICK #c victim [:reason]
void on_kick(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Kick);
  event.conversation = c.w(3);
  event.subject = c.w(4);
  take_reason(c, 5, event);
  apply(event);
}

// :srv 001 me :Welcome   (registration has taken it already)
void on_welcome(const Context&) {}

// :srv 433 me wanted :Nickname is already in use
void on_nick_in_use(const Context& c) {
  ChatEvent event = from_server(c, EventKind::NickInUse);
  event.subject = c.w(2);
  event.text = c.w(3);
  apply(event);
}

// :srv 353 me = #c :@alice +bob carol   (P: srv, #c, names)
void on_names(const Context& c) {
  names_reply_seen(c.p(1));
  names_asked_reply(c.w(1), c.w(2));
  paint_hold_begin(kNamesPaintHold);
  ChatEvent event = from_server(c, EventKind::Names);
  event.conversation = c.w(1);
  event.text = c.w(2);
  apply(event);
}

QString names_reply_line(const QString& channel, const QStringList& names) {
  auto text = [](int id) { return QString::fromUtf8(resource_string(id)); };
  if (names.isEmpty()) return text(IDS_NAMES_REPLY_NONE).arg(channel);
  if (names.size() == 1) return text(IDS_NAMES_REPLY_ONE).arg(channel, names.front());
  return text(IDS_NAMES_REPLY).arg(channel, QString::number(names.size()), names.join(u' '));
}

// :srv 366 me #c :End of /NAMES list.   (P: srv, #c)
// Shown only when the user asked (/names): the client's own requests and a join's list end
// silently, their names already in the nick list.
void on_names_end(const Context& c) {
  const std::optional<AskedNames> asked = names_asked_end(c.w(1));
  if (!asked) return;
  session_model().tell(asked->tab, names_reply_line(c.w(1).toString(), asked->names));
}

// :srv PONG srv :token   (P: srv, token): the answer to the user's /ping of the server; any
// other PONG answers nothing the user asked.
void on_pong(const Context& c) { show_ping_answer(c.w(0), c.w(1)); }

// The reply of a numeric (0 for another command word or none known), its words read from rest.
ReplyWords reply_of(const Context& c, QStringView rest) {
  const char* command = c.message.command;
  return read_reply(command != nullptr ? reply_numeric(QLatin1StringView(command)) : 0, rest);
}

// A server's refusal names the channel right after the own nick ("me #c :Cannot join channel
// (+k)"): for a channel whose conversation is open but which the user is not in now, that is
// why a join or rejoin failed, and it belongs in the channel's own conversation.
bool refuses_open_channel(const Context& c, ChatEvent& event) {
  if (c.n() != 2 || !is_error_reply(reply_of(c, {}).numeric)) return false;
  const QStringView rest = c.w(1);
  const qsizetype first = rest.indexOf(u' ');
  if (first < 0) return false;
  const qsizetype second = rest.indexOf(u' ', first + 1);
  if (second < 0) return false;
  const QStringView channel = rest.sliced(first + 1, second - first - 1);
  const Conversation* conversation = session_model().find(channel);
  if (conversation == nullptr || conversation->kind != ConversationKind::Channel ||
      conversation->present)
    return false;
  QStringView reason = rest.sliced(second + 1);
  if (reason.startsWith(u':')) reason = reason.sliced(1);
  event.kind = EventKind::JoinFailed;
  event.conversation = conversation->name;
  event.text = reason;
  return true;
}

// The tab the user sent the command from that the line answers, when it carries the command's
// label (labeled-response): exact, where the record of what was sent can only guess.
std::optional<QString> labeled_tab(const Context& c) {
  const std::optional<std::string_view> label = tarnwick::irc::find_tag(c.message.tags, "label");
  if (!label) return std::nullopt;
  return reply_labels().tab_for(QByteArrayView(label->data(), static_cast<qsizetype>(label->size())));
}

// Not told as a reply of its own: the end of a NAMES reply, which refreshes the nick list.
bool names_end(int numeric) { return numeric == 366; }

// A reply that names an open conversation goes there (an error about a channel or a nick the user
// talks with, the settings of a channel); an error naming none goes where the command it answers
// was typed; anything else to ".status".
QString reply_conversation(const Context& c, const ReplyWords& reply) {
  SessionModel& model = session_model();
  if (const std::optional<QString> tab = labeled_tab(c); tab && model.find(*tab) != nullptr) return *tab;
  if (reply.numeric >= 300 && !names_end(reply.numeric))
    for (QStringView word : reply.middle)
      if (const Conversation* talk = model.find(word);
          talk != nullptr && talk->kind != ConversationKind::Status)
        return talk->name;
  if (is_error_reply(reply.numeric))
    if (const std::optional<QString> tab = sent_commands().tab_for(reply.middle);
        tab && model.find(*tab) != nullptr)
      return *tab;
  return QString::fromUtf16(kStatusConversation);
}

// :srv 372 me :- hi   (P: srv, everything after the numeric): what it says, where it belongs.
bool show_reply(const Context& c, ChatEvent& event) {
  const ReplyWords reply = reply_of(c, c.w(1));
  if (reply.numeric == 0) return false;
  if (whois_take(reply)) return true;
  const QString text = readable_reply(reply);
  const QString conversation = reply_conversation(c, reply);
  event.kind = EventKind::ServerReply;
  event.text = text;
  event.conversation = conversation;
  if (const Conversation* talk = session_model().find(conversation)) event.conversation_kind = talk->kind;
  apply(event);
  return true;
}

// :srv 372 me :- hi   /   :a!u@h INVITE me :#c   (P: the prefix's parts, everything after the
// command)
void on_other(const Context& c) {
  if (channel_listing().take(c.message)) return;
  // From a user (an INVITE, a WALLOPS): hidden when the user ignores them.
  if (c.n() > 2 && from_ignored(c, c.n() - 1)) return;
  if (shows_invite_of_other(c)) return;
  ChatEvent event = from_server(c, EventKind::ServerText);
  if (refuses_open_channel(c, event)) {
    apply(event);
    return;
  }
  if (c.n() == 2 && show_reply(c, event)) return;
  event.conversation = kStatusConversation;
  event.source.server = c.n() == 2;
  // Shown as received: every parameter, the prefix's parts included.
  event.words = std::span<const QStringView>(c.message.wide, static_cast<std::size_t>(c.n()));
  apply(event);
}

// ERROR :Closing link: (me@host) [Server shutting down]
void on_error(const Context& c) {
  ChatEvent event;
  event.kind = EventKind::ServerError;
  event.time = c.arrived;
  event.source.server = true;
  event.conversation = kStatusConversation;
  event.text = c.w(0);
  apply(event);
}

// :srv 332 me #c :topic
void on_topic_is(const Context& c) {
  ChatEvent event = from_server(c, EventKind::TopicIs);
  event.conversation = c.w(2);
  event.text = c.w(3);
  apply(event);
}

// :a!u@h TOPIC #c :topic
void on_topic(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Topic);
  event.conversation = c.w(3);
  event.text = c.w(4);
  apply(event);
}

bool changes_member_modes(const char* modes) {
  const char* member_modes = client_state().session.prefix_modes;
  for (const char* at = modes; *at != '\0'; ++at)
    if (std::strchr(member_modes, *at) != nullptr) return true;
  return false;
}

// The modes' arguments as one text: the engine leaves them whole, the colon of a last argument
// sent as a trailing one included ("bravo charlie :charlie").
QString mode_arguments(QStringView rest) {
  QString arguments = rest.toString();
  const qsizetype colon = arguments.indexOf(QStringLiteral(" :"));
  if (colon >= 0) arguments.remove(colon + 1, 1);
  return arguments;
}

// The channel at w(at), its mode word and, when the line has one, the modes' arguments.
void apply_channel_mode(const Context& c, ChatEvent event, int at) {
  event.conversation = c.w(at);
  event.modes = c.w(at + 1);
  QString arguments;
  if (c.n() >= at + 3) {
    arguments = mode_arguments(c.w(at + 2));
    event.text = arguments;
    event.flags |= EVENT_HAS_REASON;
  }
  apply(event);
}

// :srv MODE #c +nt [args]   /   :a!u@h MODE #c +o b
void on_channel_mode(const Context& c) {
  if (c.n() <= 4) {
    apply_channel_mode(c, from_server(c, EventKind::ChannelMode), 1);
    return;
  }
  // The NAMES reply confirms the members' new prefixes.
  if (changes_member_modes(c.p(4))) names_request(c.p(3));
  apply_channel_mode(c, from_user(c, EventKind::ChannelMode), 3);
}

// :me MODE me :+i   /   :me!u@h MODE me :+i
void on_user_mode(const Context& c) {
  const bool user_prefix = c.n() >= 5;
  ChatEvent event = user_prefix ? from_user(c, EventKind::UserMode)
                                : from_server(c, EventKind::UserMode);
  event.source.server = false;
  event.conversation = kStatusConversation;
  event.modes = user_prefix ? c.w(4) : c.w(2);
  event.subject = user_prefix ? c.w(3) : c.w(1);
  apply(event);
}

struct DispatchRow {
  int kind;
  int min_count;
  void (*handle)(const Context&);
};

constexpr DispatchRow kDispatchTable[] = {
    {IRC_RECV_PRIVMSG, 3, on_privmsg},
    {IRC_RECV_NOTICE, 3, on_notice},
    {IRC_RECV_CTCP, 5, on_ctcp},
    {IRC_RECV_NICK, 4, on_nick},
    {IRC_RECV_JOIN, 4, on_join},
    {IRC_RECV_PART, 4, on_part},
    {IRC_RECV_QUIT, 3, on_quit},
    {IRC_RECV_KICK, 5, on_kick},
    {IRC_RECV_WELCOME, 0, on_welcome},
    {IRC_RECV_NICK_IN_USE, 4, on_nick_in_use},
    {IRC_RECV_NAMES, 3, on_names},
    {IRC_RECV_OTHER, 2, on_other},
    {IRC_RECV_TOPIC_IS, 4, on_topic_is},
    {IRC_RECV_TOPIC, 5, on_topic},
    {IRC_RECV_CHANNEL_MODE, 3, on_channel_mode},
    {IRC_RECV_USER_MODE, 3, on_user_mode},
    {IRC_RECV_NAMES_END, 2, on_names_end},
    {IRC_RECV_PONG, 2, on_pong},
    {IRC_RECV_ERROR, 1, on_error},
    {IRC_RECV_AWAY, 3, on_away},
    {IRC_RECV_ACCOUNT, 4, on_account},
    {IRC_RECV_CHGHOST, 5, on_chghost},
};

const DispatchRow* find_row(const IncomingMessage& message) {
  for (const DispatchRow& row : kDispatchTable)
    if (row.kind == message.kind) return message.count >= row.min_count ? &row : nullptr;
  return nullptr;
}

// The server's CASEMAPPING as the engine learned it from 005.
void take_case_mapping() {
  const irc_t& session = client_state().session;
  static int32_t seen = -1;
  if (seen == session.casemapping) return;
  seen = session.casemapping;
  session_model().set_case_mapping(case_mapping_of(seen));
}

// The server's PREFIX as the engine learned it from 005: ranks the members by it. Read again only
// when the engine's copy changed, which a batch of a few lines cannot afford to find out by
// converting it.
void take_naming_rules() {
  take_case_mapping();
  const irc_t& session = client_state().session;
  static char seen_modes[sizeof session.prefix_modes] = {};
  static char seen_symbols[sizeof session.prefix_symbols] = {};
  if (std::strcmp(seen_modes, session.prefix_modes) == 0 &&
      std::strcmp(seen_symbols, session.prefix_symbols) == 0)
    return;
  std::memcpy(seen_modes, session.prefix_modes, sizeof seen_modes);
  std::memcpy(seen_symbols, session.prefix_symbols, sizeof seen_symbols);
  PrefixRanks ranks;
  ranks.modes = QString::fromLatin1(session.prefix_modes);
  ranks.symbols = QString::fromLatin1(session.prefix_symbols);
  if (ranks.modes.size() != ranks.symbols.size()) return;
  session_model().set_prefix_ranks(ranks);
}

// A tagged line's tags, its server time and whether it is history; a line without tags has only
// its arrival.
void read_tags(Context& c) {
  if (c.message.tags.empty()) return;
  // One message's at a time: its events are delivered before the next message is read.
  static char16_t text[sizeof(irc_t::recv_tags)];
  static std::vector<EventTag> converted;
  const irc_t& session = client_state().session;
  const bool server_time = (irc_get_capabilities(&session) & IRC_CAP_SERVER_TIME) != 0;
  c.timing = line_timing(c.message.tags, c.message.replayed, c.arrived, server_time, session.registered_at);
  event_tags(c.message.tags, text, std::size(text), converted);
  c.tags = converted;
}

}  // namespace

const char* other_message_command(int kind, char* const* params, int count) {
  if (kind != IRC_RECV_OTHER || count < 2) return nullptr;
  const char* prefix_end = params[count - 2];
  const char* at = prefix_end + std::strlen(prefix_end) + 1;
  while (*at == ' ') ++at;
  return at < params[count - 1] ? at : nullptr;
}

std::size_t convert_params(char* const* params, int count, char16_t* text, QStringView* wide) {
  const uint32_t code_page = client_state().reader_settings.code_page.load();
  std::size_t start = 0;
  std::size_t end = 0;
  for (int i = 0; i < count && i < kMostParams; ++i) {
    char16_t* at = text + start;
    const int size = codepage_to_wide(code_page, params[i], at, kWideLineSize - start);
    const std::size_t length = size > 0 ? static_cast<std::size_t>(size) : 0;
    at[length] = u'\0';
    wide[i] = QStringView(at, static_cast<qsizetype>(length));
    end = start + length + 1;
    // Past the room, the rest are cut to nothing, each still with its terminator.
    start = std::min<std::size_t>(end, kWideLineSize - 1);
  }
  return end;
}

// The events of the lot, and what the model's subscribers make of them (the windows opened, the
// lines, the nick-list edits, the alerts), all in one call on the window thread: waking it
// once per step, or even once per message, cost more than the steps themselves in a busy
// channel. The call counts as one run for the receive thread, so a shutdown asked for meanwhile
// is put off until it has returned. A window opened from here is never held back by a connection
// flow: every flow holds messages only while the receive thread is out of the session (offline
// on its wake event, or blocked in the flow's own message), and the receive thread stays in the
// session until every lot it handed over has run, so no dispatch runs inside one.
void run_messages(IncomingMessage* messages, int count) {
  ReceiveThreadCall call;
  take_naming_rules();
  // The lines of one batch arrived together: one reading of the clock serves them all.
  const auto arrived = std::chrono::system_clock::now();
  for (int i = 0; i < count; ++i) {
    if (messages[i].kind != IRC_RECV_NAMES) {
      names_other_message_seen();
      paint_hold_end();
    }
    if (const DispatchRow* row = find_row(messages[i])) {
      Context context{messages[i], arrived, LineTiming{arrived}, {}};
      read_tags(context);
      row->handle(context);
    }
  }
}
