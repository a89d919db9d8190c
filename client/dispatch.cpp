#include "client/dispatch.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "client/alerts.h"
#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/message_hold.h"
#include "client/names_requests.h"
#include "client/screens.h"
#include "base/codepage.h"
#include "platform/shown_text.h"
#include "platform/tab_control.h"
#include "client/chat_thread.h"
#include "irc/text.h"

namespace {

// Room of the output line, terminator included.
constexpr int kLineSize = 1024;
constexpr char16_t kStatusTab[] = u".status";
constexpr char kActionPrefix[] = "ACTION ";
constexpr int kActionPrefixLength = 7;
// One NAMES reply line names at most this many members (a 512-byte line cannot hold more).
constexpr int kMostNames = 256;

// Colours, 0x00BBGGRR. Each reaches a contrast of 4.5:1 on the white view (WCAG AA); the ones
// first chosen brighter keep their hue, darkened (HSL lightness) just enough: cyan 0x00FFFF00,
// olive 0x0000C0C0, red 0x000000FF, grey 0x00808080, magenta 0x00FF00FF, green 0x0000FF00.
constexpr ColourRecord kNoticeColour{0, 0x00848400};
constexpr ColourRecord kNickColour{0, 0x00800080};
constexpr ColourRecord kJoinColour{0, 0x00808000};
constexpr ColourRecord kPartColour{0, 0x00000080};
constexpr ColourRecord kQuitColour{0, 0x000000EE};
constexpr ColourRecord kKickColour{0, 0x00767676};
constexpr ColourRecord kNickInUseColour{0, 0x00D100D1};
constexpr ColourRecord kTopicIsColour{0, 0x00008000};
constexpr ColourRecord kTopicColour{0, 0x00008A00};
constexpr ColourRecord kModeColour{0, 0x00FF0000};

struct Context {
  QWidget* window;
  IncomingMessage& message;

  QStringView w(int i) const { return message.wide[i]; }
  const char* p(int i) const { return message.params[i]; }
  int n() const { return message.count; }
};

// The line of a format: each "%s" takes the next argument, isolated so that right-to-left text
// or direction controls in it cannot reorder the rest of the line; cut to the output line's room.
QString fill(QStringView format, std::initializer_list<QStringView> args) {
  qsizetype room = format.size();
  for (QStringView arg : args) room += arg.size();
  QString line;
  line.reserve(std::min<qsizetype>(room, kLineSize));
  auto next = args.begin();
  qsizetype literal = 0;  // start of the wording not yet appended
  for (qsizetype i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != u'%' || format[i + 1] != u's' || next == args.end()) continue;
    line += format.sliced(literal, i - literal);
    append_isolated(line, *next++);
    literal = ++i + 1;
  }
  line += format.sliced(literal);
  line.truncate(kLineSize - 1);
  return line;
}

// The chat operations run whole on the window thread (inside a handed-over message they are
// direct calls); the tab control is read there too, so a tab bar destroyed by the shutdown is
// seen as gone rather than used.
template <class Operation>
auto with_tabs(Operation operation) {
  return on_window_thread(
      [&] { return operation(client_screens(), client_state().tab_control.data()); });
}

// 0, or -1 when no tab has that name.
int append_to(QStringView tab, const QString& text, const ColourRecord* colour, int brk) {
  return with_tabs([&](ClientScreens& screens, TabControl* tabs) {
    return screens.append_to(tabs, tab, text, colour, brk);
  });
}

void edit_nick_list(QStringView tab, std::optional<QStringView> nick, int mode) {
  with_tabs([&](ClientScreens& screens, TabControl* tabs) {
    return screens.edit_nick_list(tabs, tab, nick, mode);
  });
}

// name is followed by a terminating 0, as the window message needs.
void open_window(int kind, QStringView name) {
  client_send_message(UM_OPEN_WINDOW, kind, reinterpret_cast<intptr_t>(name.utf16()));
}

// Appends to the tab named tab, opening it first if there is none. Opening a tab that is there
// does nothing but look it up, so the line goes first to the tab as it is: one look-up per line
// in a busy channel, not two.
void append_opening(int kind, QStringView tab, const QString& text, const ColourRecord* colour) {
  if (append_to(tab, text, colour, BREAK_STAMPED) == 0) return;
  open_window(kind, tab);
  append_to(tab, text, colour, BREAK_STAMPED);
}

bool is_own_nick(const char* nick) { return std::strcmp(nick, client_state().session.nick) == 0; }

// A line of the user's own, echoed back by a bouncer or the server, names the user without
// being news to them.
void raise_alert_if_named(const Context& c, const char* text) {
  const char* own = client_state().session.nick;
  if (tarnwick::irc::compare_nocase(c.p(0), own, SIZE_MAX) == 0) return;
  if (find_nocase(text, own) != nullptr) alert_raise(c.window);
}

// A channel message opens (or reopens) the channel's tab; a private message or action opens the
// sender's; a notice to the user goes to the status tab.
void route_message(const Context& c, const QString& text, const ColourRecord* colour,
                   bool is_notice) {
  if (irc_validate_channel(&client_state().session, c.p(3)) == 0) {
    append_opening(CHAT_CHANNEL, c.w(3), text, colour);
  } else if (is_notice) {
    append_to(kStatusTab, text, colour, BREAK_STAMPED);
  } else {
    append_opening(CHAT_PLAIN, c.w(0), text, colour);
  }
}

// :a!u@h PRIVMSG #c :hello
void on_privmsg(const Context& c) {
  raise_alert_if_named(c, c.p(4));
  route_message(c, fill(u"%s: %s", {c.w(0), c.w(4)}), nullptr, false);
}

// :a!u@h NOTICE me :text
void on_notice(const Context& c) {
  raise_alert_if_named(c, c.p(4));
  route_message(c, fill(u"%s: %s", {c.w(0), c.w(4)}), &kNoticeColour, true);
}

// :a!u@h PRIVMSG #c :\1ACTION waves\1   /   :a!u@h PRIVMSG me :\1VERSION\1
void on_ctcp(const Context& c) {
  if (std::strncmp(c.p(4), kActionPrefix, kActionPrefixLength) != 0) {
    // A request: shown, never answered.
    append_to(kStatusTab, fill(u"%s", {c.w(4)}), nullptr, BREAK_STAMPED);
    return;
  }
  // The prefix is ASCII, which every code page turns into as many wide units.
  c.message.params[4] += kActionPrefixLength;
  c.message.wide[4] = c.w(4).mid(kActionPrefixLength);
  raise_alert_if_named(c, c.p(4));
  route_message(c, fill(u"%s %s", {c.w(0), c.w(4)}), &kActionColour, false);
}

// :old!u@h NICK :new
void on_nick(const Context& c) {
  const QString text = fill(u"nickchange %s -> %s", {c.w(0), c.w(3)});
  with_tabs([&](ClientScreens& screens, TabControl* tabs) {
    screens.nick_renamed(tabs, c.w(0), c.w(3), text, &kNickColour, BREAK_STAMPED);
  });
}

// :a!u@h JOIN :#c
void on_join(const Context& c) {
  if (is_own_nick(c.p(0))) {
    open_window(CHAT_CHANNEL, c.w(3));
    return;
  }
  append_to(c.w(3), fill(u"%s joined", {c.w(0)}), &kJoinColour, BREAK_STAMPED);
  edit_nick_list(c.w(3), c.w(0), NICK_ADD);
}

// :a!u@h PART #c [:reason]
void on_part(const Context& c) {
  const QString text =
      c.n() == 4 ? fill(u"%s parted", {c.w(0)}) : fill(u"%s parted (%s)", {c.w(0), c.w(4)});
  if (is_own_nick(c.p(0))) edit_nick_list(c.w(3), std::nullopt, NICK_REMOVE);
  append_to(c.w(3), text, &kPartColour, BREAK_STAMPED);
  edit_nick_list(c.w(3), c.w(0), NICK_REMOVE);
}

// :a!u@h QUIT [:reason]
void on_quit(const Context& c) {
  const QString text =
      c.n() == 3 ? fill(u"%s quit", {c.w(0)}) : fill(u"%s quit (%s)", {c.w(0), c.w(3)});
  with_tabs([&](ClientScreens& screens, TabControl* tabs) {
    screens.nick_left(tabs, c.w(0), text, &kQuitColour, BREAK_STAMPED);
  });
}

// :a!u@h KICK #c victim [:reason]
void on_kick(const Context& c) {
  const QString text = c.n() == 5 ? fill(u"%s kicked by %s", {c.w(4), c.w(0)})
                                  : fill(u"%s kicked by %s (%s)", {c.w(4), c.w(0), c.w(5)});
  if (is_own_nick(c.p(4))) edit_nick_list(c.w(3), std::nullopt, NICK_REMOVE);
  append_to(c.w(3), text, &kKickColour, BREAK_STAMPED);
  edit_nick_list(c.w(3), c.w(4), NICK_REMOVE);
}

// :srv 001 me :Welcome   (registration has taken it already)
void on_welcome(const Context&) {}

// :srv 433 me wanted :Nickname is already in use
void on_nick_in_use(const Context&) {
  with_tabs([&](ClientScreens& screens, TabControl* tabs) {
    return screens.append_current(tabs, u"nick already in use", &kNickInUseColour, BREAK_STAMPED);
  });
}

// :srv 353 me = #c :@alice +bob carol   (P: srv, #c, names)
void on_names(const Context& c) {
  char* names[kMostNames];
  int count = 0;
  names_reply_seen(c.p(1));
  irc_tokenize_nicklist(&client_state().session, c.message.params[2], names, &count);
  with_tabs([&](ClientScreens& screens, TabControl* tabs) {
    screens.merge_names(tabs, c.w(1), names, count);
  });
}

// :srv 372 me :- hi   (P: srv, everything after the numeric)
void on_other(const Context& c) {
  QString text;
  for (int i = 0; i < c.n(); ++i) text += fill(u"%s ", {c.w(i)});
  text.truncate(kLineSize - 1);
  append_to(kStatusTab, text, nullptr, BREAK_STAMPED);
}

// :srv 332 me #c :topic
void on_topic_is(const Context& c) {
  append_to(c.w(2), fill(u"Topic is '%s'", {c.w(3)}), &kTopicIsColour, BREAK_PLAIN);
}

// :a!u@h TOPIC #c :topic
void on_topic(const Context& c) {
  append_to(c.w(3), fill(u"Topic changed by %s to '%s'", {c.w(0), c.w(4)}), &kTopicColour,
            BREAK_PLAIN);
}

bool changes_member_modes(const char* modes) {
  const char* member_modes = client_state().session.prefix_modes;
  for (const char* at = modes; *at != '\0'; ++at)
    if (std::strchr(member_modes, *at) != nullptr) return true;
  return false;
}

// :srv MODE #c +nt [args]   /   :a!u@h MODE #c +o b
void on_channel_mode(const Context& c) {
  if (c.n() <= 4) {
    const QString text = c.n() == 3 ? fill(u"%s sets modes: %s", {c.w(0), c.w(2)})
                                    : fill(u"%s sets modes: %s %s", {c.w(0), c.w(2), c.w(3)});
    append_to(c.w(1), text, &kModeColour, BREAK_STAMPED);
    return;
  }
  if (c.n() >= 7) return;
  // The NAMES reply brings the members' new prefixes into the nick list.
  if (changes_member_modes(c.p(4))) names_request(c.p(3));
  const QString text = c.n() == 5 ? fill(u"%s sets modes: %s", {c.w(0), c.w(4)})
                                  : fill(u"%s sets modes: %s %s", {c.w(0), c.w(4), c.w(5)});
  append_to(c.w(3), text, &kModeColour, BREAK_STAMPED);
}

// :me MODE me :+i   /   :me!u@h MODE me :+i
void on_user_mode(const Context& c) {
  const bool user_prefix = c.n() >= 5;
  const QStringView modes = user_prefix ? c.w(4) : c.w(2);
  const QStringView target = user_prefix ? c.w(3) : c.w(1);
  append_to(kStatusTab, fill(u"%s sets modes: %s %s", {c.w(0), modes, target}), &kModeColour,
            BREAK_STAMPED);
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

// The windows opened, the lines, the nick-list edits and the alerts of the lot, all in one call
// on the window thread, where the nested carry-overs are direct calls: waking the window thread
// once per step, or even once per message, cost more than the steps themselves in a busy
// channel. The call counts as one run for the receive thread, so a shutdown asked for meanwhile
// is put off until it has returned. A window opened from here is never held back by a connection
// flow: every flow holds messages only while the receive thread is out of the session (offline
// on its wake event, or blocked in the flow's own message), and the receive thread stays in the
// session until every lot it handed over has run, so no dispatch runs inside one.
void run_messages(QWidget* window, IncomingMessage* messages, int count) {
  ReceiveThreadCall call;
  for (int i = 0; i < count; ++i) {
    if (messages[i].kind != IRC_RECV_NAMES) names_other_message_seen();
    if (const DispatchRow* row = find_row(messages[i])) row->handle(Context{window, messages[i]});
  }
}
