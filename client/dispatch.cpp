#include "client/dispatch.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/codepage.h"
#include "client/chat_event.h"
#include "client/client_state.h"
#include "client/mentions.h"
#include "client/message_hold.h"
#include "client/names_requests.h"
#include "client/session_model.h"
#include "irc/text.h"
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

  QStringView w(int i) const { return message.wide[i]; }
  const char* p(int i) const { return message.params[i]; }
  int n() const { return message.count; }
};

// The event of a line whose prefix is nick!user@host (w(0..2)).
ChatEvent from_user(const Context& c, EventKind kind) {
  ChatEvent event;
  event.kind = kind;
  event.time = c.arrived;
  event.source = EventSource{c.w(0), c.w(1), c.w(2), false};
  if (std::strcmp(c.p(0), client_state().session.nick) == 0) event.flags |= EVENT_OWN;
  return event;
}

// The event of a line from a server (or a bare nick): only its name.
ChatEvent from_server(const Context& c, EventKind kind) {
  ChatEvent event;
  event.kind = kind;
  event.time = c.arrived;
  event.source = EventSource{c.w(0), {}, {}, true};
  return event;
}

void apply(ChatEvent& event) { session_model().apply(event); }

// The profile's highlight words, read again only when the profile's list changed: a flood of
// lines costs one comparison of the list each.
const HighlightWords& highlight_words() {
  static std::string read_from;
  static HighlightWords words;
  const char* list = client_state().settings.highlight;
  if (read_from != list) {
    read_from = list;
    words = HighlightWords(QString::fromUtf8(list));
  }
  return words;
}

// A line of the user's own, echoed back by a bouncer or the server, names the user without
// being news to them.
void mark_if_named(const Context& c, QStringView text, ChatEvent& event) {
  const ClientState& state = client_state();
  if (tarnwick::irc::compare_nocase(c.p(0), state.session.nick, SIZE_MAX) == 0) return;
  if (names_user(text, session_model().own_nick(), highlight_words(), state.session.casemapping))
    event.flags |= EVENT_MENTIONS_ME;
}

// A channel message opens (or reopens) the channel's conversation; a private message or action
// opens the sender's; a notice to the user goes to the status conversation. A message whose
// conversation found no room is dropped (the model counts it for ".status").
void route_message(const Context& c, ChatEvent& event, bool is_notice) {
  SessionModel& model = session_model();
  const Conversation* talk = nullptr;
  if (irc_validate_channel(&client_state().session, c.p(3)) == 0) {
    talk = model.open(c.w(3), ConversationKind::Channel);
  } else if (is_notice) {
    event.conversation = kStatusConversation;
    apply(event);
    return;
  } else {
    talk = model.open(c.w(0), ConversationKind::Private);
  }
  if (talk == nullptr) return;
  event.conversation = talk->name;
  event.conversation_kind = talk->kind;
  apply(event);
}

// :a!u@h PRIVMSG #c :hello   /   :a!u@h NOTICE me :text
void on_message(const Context& c, EventKind kind) {
  ChatEvent event = from_user(c, kind);
  event.text = c.w(4);
  mark_if_named(c, event.text, event);
  route_message(c, event, kind == EventKind::Notice);
}

void on_privmsg(const Context& c) { on_message(c, EventKind::Message); }
void on_notice(const Context& c) { on_message(c, EventKind::Notice); }

// :a!u@h PRIVMSG #c :\1ACTION waves\1   /   :a!u@h PRIVMSG me :\1VERSION\1
void on_ctcp(const Context& c) {
  if (std::strncmp(c.p(4), kActionPrefix, kActionPrefixLength) != 0) {
    // A request: shown, never answered.
    ChatEvent event = from_user(c, EventKind::CtcpRequest);
    event.conversation = kStatusConversation;
    event.text = c.w(4);
    apply(event);
    return;
  }
  ChatEvent event = from_user(c, EventKind::Action);
  // The prefix is ASCII, which every code page turns into as many wide units.
  event.text = c.w(4).mid(kActionPrefixLength);
  mark_if_named(c, event.text, event);
  route_message(c, event, false);
}

// :old!u@h NICK :new
void on_nick(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Nick);
  event.subject = c.w(3);
  apply(event);
}

// :a!u@h JOIN :#c
void on_join(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Join);
  event.conversation = c.w(3);
  apply(event);
}

// :a!u@h PART #c [:reason]
void on_part(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Part);
  event.conversation = c.w(3);
  if (c.n() > 4) {
    event.text = c.w(4);
    event.flags |= EVENT_HAS_REASON;
  }
  apply(event);
}

// :a!u@h QUIT [:reason]
void on_quit(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Quit);
  if (c.n() > 3) {
    event.text = c.w(3);
    event.flags |= EVENT_HAS_REASON;
  }
  apply(event);
}

// :a!u@h KICK #c victim [:reason]
void on_kick(const Context& c) {
  ChatEvent event = from_user(c, EventKind::Kick);
  event.conversation = c.w(3);
  event.subject = c.w(4);
  if (c.n() > 5) {
    event.text = c.w(5);
    event.flags |= EVENT_HAS_REASON;
  }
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
  paint_hold_begin(kNamesPaintHold);
  ChatEvent event = from_server(c, EventKind::Names);
  event.conversation = c.w(1);
  event.text = c.w(2);
  apply(event);
}

// A server's refusal names the channel right after the own nick ("me #c :Cannot join channel
// (+k)"): for a channel whose conversation is open but which the user is not in now, that is
// why a join or rejoin failed, and it belongs in the channel's own conversation.
bool refuses_open_channel(const Context& c, ChatEvent& event) {
  if (c.n() != 2) return false;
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

// :srv 372 me :- hi   (P: srv, everything after the numeric)
void on_other(const Context& c) {
  ChatEvent event = from_server(c, EventKind::ServerText);
  if (!refuses_open_channel(c, event)) {
    event.conversation = kStatusConversation;
    event.source.server = c.n() == 2;
    // Shown as received: every parameter, the prefix's parts included.
    event.words = std::span<const QStringView>(c.message.wide, static_cast<std::size_t>(c.n()));
  }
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

// The channel at w(at), its mode word and, when the line has one, the modes' arguments.
void apply_channel_mode(const Context& c, ChatEvent event, int at) {
  event.conversation = c.w(at);
  event.modes = c.w(at + 1);
  if (c.n() == at + 3) {
    event.text = c.w(at + 2);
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
  if (c.n() >= 7) return;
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
    {IRC_RECV_PRIVMSG, 5, on_privmsg},
    {IRC_RECV_NOTICE, 5, on_notice},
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

}  // namespace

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
    if (const DispatchRow* row = find_row(messages[i]))
      row->handle(Context{messages[i], arrived});
  }
}
