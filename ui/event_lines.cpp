#include "ui/event_lines.h"

#include "platform/shown_text.h"
#include "resources/resources.h"
#include "ui/nick_colour.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Room of the output line, terminator included.
constexpr int kLineSize = 1024;

// Colours, 0x00BBGGRR. Each reaches a contrast of 4.5:1 on the white view (WCAG AA); the ones
// first chosen brighter keep their hue, darkened (HSL lightness) just enough: cyan 0x00FFFF00,
// olive 0x0000C0C0, red 0x000000FF, grey 0x00808080, magenta 0x00FF00FF, green 0x0000FF00.
constexpr Colour kNoticeColour = 0x00848400;
constexpr Colour kNickColour = 0x00800080;
constexpr Colour kJoinColour = 0x00808000;
constexpr Colour kPartColour = 0x00000080;
constexpr Colour kQuitColour = 0x000000EE;
constexpr Colour kKickColour = 0x00767676;
constexpr Colour kNickInUseColour = 0x00D100D1;
constexpr Colour kTopicIsColour = 0x00008000;
constexpr Colour kTopicColour = 0x00008A00;
constexpr Colour kModeColour = 0x00FF0000;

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

EventLine plain(QString text, int brk = BREAK_STAMPED) {
  return EventLine{std::move(text), {}, true, brk, {}};
}

EventLine coloured(QString text, Colour colour, int brk = BREAK_STAMPED) {
  return EventLine{std::move(text), ColourRecord{0, colour}, false, brk, {}};
}

// A line that begins with the sender's nick: the nick in its own colour, or set apart as the
// user's own.
EventLine said_by(EventLine line, const ChatEvent& e) {
  line.nick = nick_run(e.source.nick, e.has(EVENT_OWN));
  return line;
}

QString server_words(const ChatEvent& e) {
  QString text;
  for (QStringView word : e.words) text += fill(u"%s ", {word});
  text.truncate(kLineSize - 1);
  return text;
}

QString mode_line(const ChatEvent& e) {
  return e.has(EVENT_HAS_REASON) ? fill(u"%s sets modes %s %s", {e.source.nick, e.modes, e.text})
                                 : fill(u"%s sets modes %s", {e.source.nick, e.modes});
}

QString isolated(QStringView piece) {
  QString text;
  append_isolated(text, piece);
  return text;
}

// A wording of the string table ("%1" ...), each argument isolated as fill's are.
template <typename... Pieces>
QString worded(int id, Pieces... pieces) {
  QString line = QString::fromUtf8(resource_string(id)).arg(isolated(pieces)...);
  line.truncate(kLineSize - 1);
  return line;
}

// A message, or one to the channel's ranks only ("bob (to @): ops only").
QString said_line(const ChatEvent& e) {
  if (e.subject.isEmpty()) return fill(u"%s: %s", {e.source.nick, e.text});
  return worded(IDS_TO_RANKS_SAID, e.source.nick, e.subject, e.text);
}

QString action_line(const ChatEvent& e) {
  if (e.subject.isEmpty()) return fill(u"%s %s", {e.source.nick, e.text});
  return worded(IDS_TO_RANKS_ACTION, e.source.nick, e.subject, e.text);
}

}  // namespace

std::optional<EventLine> event_line(const ChatEvent& e, bool private_talk) {
  const QStringView nick = e.source.nick;
  const bool reason = e.has(EVENT_HAS_REASON);
  switch (e.kind) {
    case EventKind::Message:
      return said_by(plain(said_line(e)), e);
    case EventKind::Notice:
      return coloured(said_line(e), kNoticeColour);
    case EventKind::Action:
      return said_by(coloured(action_line(e), kActionColour.colour), e);
    case EventKind::CtcpRequest:
      return plain(worded(IDS_CTCP_ASKED, nick, e.text));
    case EventKind::Join:
      if (e.has(EVENT_OWN)) return std::nullopt;
      if (!e.subject.isEmpty())
        return coloured(worded(IDS_JOINED_WITH_ACCOUNT, nick, e.subject), kJoinColour);
      return coloured(fill(u"%s joined", {nick}), kJoinColour);
    case EventKind::Part:
      return coloured(reason ? fill(u"%s parted (%s)", {nick, e.text}) : fill(u"%s parted", {nick}),
                      kPartColour);
    case EventKind::Quit:
      return coloured(reason ? fill(u"%s quit (%s)", {nick, e.text}) : fill(u"%s quit", {nick}),
                      kQuitColour);
    case EventKind::Kick:
      return coloured(reason ? fill(u"%s kicked by %s (%s)", {e.subject, nick, e.text})
                             : fill(u"%s kicked by %s", {e.subject, nick}),
                      kKickColour);
    case EventKind::Nick:
      if (private_talk) return coloured(fill(u"%s is now %s", {nick, e.subject}), kNickColour);
      return coloured(fill(u"nickchange %s -> %s", {nick, e.subject}), kNickColour);
    case EventKind::TopicIs:
      return coloured(fill(u"Topic is '%s'", {e.text}), kTopicIsColour, BREAK_PLAIN);
    case EventKind::Topic:
      return coloured(fill(u"Topic changed by %s to '%s'", {nick, e.text}), kTopicColour,
                      BREAK_PLAIN);
    case EventKind::ChannelMode:
      return coloured(mode_line(e), kModeColour);
    case EventKind::UserMode:
      return coloured(fill(u"%s sets modes %s %s", {nick, e.modes, e.subject}), kModeColour);
    case EventKind::NickInUse:
      return coloured(QStringLiteral("nick already in use"), kNickInUseColour);
    case EventKind::ServerText:
      return plain(server_words(e));
    case EventKind::ServerReply:
      return plain(fill(u"%s", {e.text}));
    case EventKind::ServerError:
      return coloured(worded(IDS_SERVER_CLOSING, e.text), kQuitColour);
    case EventKind::JoinFailed:
      return coloured(fill(u"Cannot join: %s", {e.text}), kPartColour);
    case EventKind::ClientNotice:
      return plain(e.text.toString());
    case EventKind::Connected:
      return plain(QStringLiteral("CONNECTED"), BREAK_PLAIN);
    case EventKind::Disconnected:
      return plain(QStringLiteral("DISCONNECTED"), BREAK_PLAIN);
    case EventKind::Invited:
      return coloured(worded(IDS_INVITED_OTHER, nick, e.subject, e.conversation), kNoticeColour);
    // The nick list shows who is away; a line in every shared channel at each change would be
    // noise, and a new account or host changes nothing the user talks to.
    case EventKind::Away:
    case EventKind::Account:
    case EventKind::HostChange:
    case EventKind::Names:
      return std::nullopt;
  }
  return std::nullopt;
}

Colour presence_colour(EventKind kind) {
  if (kind == EventKind::Part) return kPartColour;
  return kind == EventKind::Quit ? kQuitColour : kJoinColour;
}
