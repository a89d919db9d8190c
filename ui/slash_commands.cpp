/*
 * Carries out a typed line that begins with a single slash. slash_command_run stores the selected
 * tab's name, splits off the command word, finds its row in kCommands and calls the row's function
 * with the remaining words. The functions check their words, convert them to session bytes and
 * queue them; when one returns kShowUsage, the row's usage line is shown. Own messages, actions
 * and notices are shown and logged here only when no echo from the server is awaited. The same
 * table supplies the command names and the help.
 */
#include "ui/slash_commands.h"

#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/conversation_log.h"
#include "client/session_model.h"
#include "platform/chat_view.h"
#include "platform/shown_text.h"
#include "platform/tab_control.h"
#include "ui/channel_list_window.h"
#include "resources/resources.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/message_view.h"
#include "ui/nick_colour.h"
#include "ui/session_text.h"
#include "ui/slash_command_parts.h"
#include "ui/whois_command.h"

#include <cstring>

namespace {

using namespace slash;

QString own_nick() { return from_session_text(client_state().session.nick); }

// "%s: %s" and "%s %s" of the own lines, each piece isolated as the dispatch's are.
QString own_line(QStringView separator, QStringView text) {
  QString line;
  append_isolated(line, own_nick());
  line += separator;
  append_isolated(line, text);
  // For the nick alice, ": " and "hi" give "alice: hi". The cut at 1023 UTF-16 units counts the
  // nick, the separator and the isolating characters too.
  return line.left(kTextSize - 1);
}

// An own line for the tab of name, or the selected tab when there is none of that name.
void show_own_in(QStringView name, const QString& line) {
  TabControl* tabs = client_widgets().tab_control;
  const NickRun nick = own_nick_run();
  if (chat_view_append_to(tabs, name, line, nullptr, BREAK_STAMPED, &nick) != 0)
    show_in_current(line, nullptr, BREAK_STAMPED, &nick);
}

int send_message(const QString& target, const QString& text) {
  const SessionText<kNameSize> to(target);
  const SessionText<kTextSize> said(text);
  // Both texts must convert whole before anything is queued, so an overlong one is refused, not
  // sent cut. The limit is in bytes: 600 letters that take two bytes each in the code page make
  // 1200 and do not fit into 1024.
  if (!to.ok || !said.ok) return -1;
  return session_send(IRC_SEND_PRIVMSG, {to.bytes, said.bytes});
}

void open_private(const QString& nick) {
  // Cut to what the tab name buffers hold beside their terminator. The model opens the
  // conversation, and its conversation_opened signal leads to the tab.
  const QString name = nick.left(kStateTextSize - 1);
  session_model().open(name, ConversationKind::Private);
}

// /me waves   ->   PRIVMSG #c :\1ACTION waves\1
int run_me(const Context& c) {
  // The tab's name is the target of the action, and the status tab is no conversation, so the
  // usage is shown there.
  if (c.rest.isEmpty() || is_status_tab(c.tab)) return kShowUsage;
  // "ACTION " takes 7 of the 1023 usable bytes, which leaves 1016 for the text.
  const SessionText<kTextSize> action(QStringLiteral("ACTION ") + c.rest);
  if (!action.ok || session_send(IRC_SEND_CTCP, {c.tab, action.bytes}) != 0) return -1;
  // Asked only after the send succeeded, because a true answer also registers the line as awaited:
  // a refused line would wait for an echo that cannot come.
  if (awaits_echo(EventKind::Action, from_session_text(c.tab), c.rest)) return 0;
  const NickRun nick = own_nick_run();
  show_in_current(own_line(u" ", c.rest), &kActionColour, BREAK_STAMPED, &nick);
  log_own_line(from_session_text(c.tab), LogKind::Action, c.rest);
  return 0;
}

// /msg bob hi   ->   PRIVMSG bob :hi, echoed in bob's tab (a channel's tab for a channel)
int run_msg(const Context& c) {
  const Words words = split_first(c.rest);
  if (words.first.isEmpty() || words.rest.isEmpty()) return kShowUsage;
  if (send_message(words.first, words.rest) != 0) return -1;
  // send_message has already converted this name whole, so ok needs no second check.
  const SessionText<kNameSize> target(words.first);
  // A channel gets no new tab from a message; without one, show_own_in falls back to the selected
  // tab.
  if (!is_channel(target.bytes)) open_private(words.first);
  if (!awaits_echo(EventKind::Message, words.first, words.rest)) {
    show_own_in(words.first, own_said_line(words.rest));
    log_own_line(words.first, LogKind::Message, words.rest);
  }
  return 0;
}

// /query bob [hi]   ->   bob's tab selected; PRIVMSG bob :hi
int run_query(const Context& c) {
  const Words words = split_first(c.rest);
  const SessionText<kNameSize> nick(words.first);
  if (words.first.isEmpty() || !nick.ok || is_channel(nick.bytes)) return kShowUsage;
  // Sent before the tab is opened, so that a refused message leaves the tabs as they were.
  if (!words.rest.isEmpty() && send_message(words.first, words.rest) != 0) return -1;
  open_private(words.first);
  TabControl* tabs = client_widgets().tab_control;
  const int index = chat_window_find(tabs, words.first);
  if (index >= 0) chat_window_select(tabs, index);
  // The test for an empty text must stand first: awaits_echo registers the line it is given, and
  // without a text nothing was sent that could come back.
  if (words.rest.isEmpty() || awaits_echo(EventKind::Message, words.first, words.rest)) return 0;
  show_own_in(words.first, own_said_line(words.rest));
  log_own_line(words.first, LogKind::Message, words.rest);
  return 0;
}

// /notice bob hi   ->   NOTICE bob :hi (the engine has no notice of its own: a raw line)
int run_notice(const Context& c) {
  const Words words = split_first(c.rest);
  if (words.first.isEmpty() || words.rest.isEmpty()) return kShowUsage;
  // The two-argument form of arg fills both places in one pass, so a "%1" typed in the text stays
  // as typed. The line's own words share the buffer with the text: "NOTICE bob :" takes 12 of the
  // 1023 bytes.
  if (send_raw(QStringLiteral("NOTICE %1 :%2").arg(words.first, words.rest)) != 0) return -1;
  if (awaits_echo(EventKind::Notice, words.first, words.rest)) return 0;
  QString line;
  append_isolated(line, own_nick());
  line += QStringLiteral(" -> ");
  append_isolated(line, words.first);
  line += QStringLiteral(": ");
  append_isolated(line, words.rest);
  // Shown in the selected tab as "alice -> bob: hi"; unlike /msg, a notice opens no tab for its
  // target.
  show_in_current(line.left(kTextSize - 1));
  log_own_line(words.first, LogKind::Notice, words.rest);
  return 0;
}

int send_join(const QString& channels) {
  // The whole comma-separated list goes into one name-sized buffer, so several channels share its
  // room; a list that does not fit is refused, not shortened.
  const SessionText<kNameSize> channel(channels);
  return channel.ok ? session_send(IRC_SEND_JOIN, {channel.bytes}) : -1;
}

// /join #c [key]   ->   JOIN :#c   or   JOIN #c key
int run_join(const Context& c) {
  const Words words = split_first(c.rest);
  // A blank left in the rest means a third word: "#c key more" shows the usage.
  if (words.first.isEmpty() || words.rest.contains(u' ')) return kShowUsage;
  if (refuse_leaving_every_channel(words.first)) return -1;
  const int sent = words.rest.isEmpty() ? send_join(words.first)
                                        : send_raw(QStringLiteral("JOIN %1 %2").arg(words.first, words.rest));
  // The key is kept for the rejoin after a reconnect, and the tab is selected once the server
  // confirms the join.
  if (sent == 0) session_model().note_join_request(words.first, words.rest);
  return sent;
}

// /part [reason]   ->   PART #c :reason (the profile's part message by default)
// /part #other [reason] parts #other from any tab.
int run_part(const Context& c) {
  const ChannelWords words = target_channel(c);
  const SessionText<kNameSize> channel(words.channel);
  if (words.channel.isEmpty() || !channel.ok) return kShowUsage;
  // The profile's part message is passed on as stored, without conversion, while a typed reason
  // has to be converted first.
  if (words.rest.isEmpty()) return session_send(IRC_SEND_PART, {channel.bytes, client_state().settings.part});
  const SessionText<kTextSize> reason(words.rest);
  return reason.ok ? session_send(IRC_SEND_PART, {channel.bytes, reason.bytes}) : -1;
}

// /topic   ->   TOPIC #c        /topic new   ->   TOPIC #c :new     (/topic #other [new] too)
int run_topic(const Context& c) {
  const ChannelWords words = target_channel(c);
  const SessionText<kNameSize> channel(words.channel);
  if (words.channel.isEmpty() || !channel.ok) return kShowUsage;
  // An empty rest asks for the topic, so this command cannot set an empty one.
  if (words.rest.isEmpty()) return session_send(IRC_SEND_TOPIC_GET, {channel.bytes});
  const SessionText<kTextSize> topic(words.rest);
  return topic.ok ? session_send(IRC_SEND_TOPIC_SET, {channel.bytes, topic.bytes}) : -1;
}

// /nick new   ->   NICK new
int run_nick(const Context& c) {
  if (c.rest.isEmpty() || c.rest.contains(u' ')) return kShowUsage;
  const SessionText<kNameSize> nick(c.rest);
  // Only the request is queued; the session's nick is not touched here.
  return nick.ok ? session_send(IRC_SEND_NICK, {nick.bytes}) : -1;
}

// /quit [reason]: the disconnect sends the quit message of the settings, so the reason stands in
// for the profile's just for this disconnect.
int run_quit(const Context& c) {
  ClientState& state = client_state();
  // The buffer has exactly the size of the setting, so the copy of the whole array below stays
  // within both and brings its terminator along.
  const SessionText<sizeof state.settings.quit> reason(c.rest);
  if (!c.rest.isEmpty() && !reason.ok) return -1;
  // Saved before the reason overwrites the setting; otherwise the profile's own message would be
  // lost for later disconnects.
  char profile_quit[sizeof state.settings.quit];
  std::memcpy(profile_quit, state.settings.quit, sizeof profile_quit);
  if (!c.rest.isEmpty()) std::memcpy(state.settings.quit, reason.bytes, sizeof profile_quit);
  // The reason is in place just for the length of this call, as the next line puts the profile's
  // message back. The disconnect therefore has to read the setting before the call returns; a
  // deferred one would find the old text.
  client_send_message(UM_DISCONNECT);
  std::memcpy(state.settings.quit, profile_quit, sizeof profile_quit);
  return 0;
}

// /raw PRIVMSG bob :hi   ->   the line as it is
int run_raw(const Context& c) { return c.rest.isEmpty() ? kShowUsage : send_raw(c.rest); }

int run_clear(const Context&) {
  TabControl* tabs = client_widgets().tab_control;
  // The result goes to slash_command_run as it is, so anything but 0 counts as a failure.
  return chat_view_clear(tabs, tabs->currentSelection());
}

int run_help(const Context&) {
  for (const QString& line : slash_command_help()) show_in_current(line, nullptr, BREAK_PLAIN);
  return 0;
}

// One row serves the lookup, the usage line, the list of names and the help. run returns 0 when
// done, kShowUsage to have the usage shown, and another value when it failed.
struct SlashCommand {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const Context&);
};

// The order of the rows is the order in /help and in slash_command_names. Names stand without the
// slash and must differ, since find_command takes the first match.
constexpr SlashCommand kCommands[] = {
    {"me", "/me TEXT (in a channel or private tab)", "an action", run_me},
    {"msg", "/msg NICK TEXT", "a message to NICK in its own tab", run_msg},
    {"query", "/query NICK [TEXT]", "opens a private tab", run_query},
    {"notice", "/notice TARGET TEXT", "a notice", run_notice},
    {"join", "/join #CHANNEL [KEY]", "joins a channel", run_join},
    {"part", "/part [#CHANNEL] [TEXT]", "leaves the channel (this tab's by default)", run_part},
    {"topic", "/topic [#CHANNEL] [TEXT]", "shows or sets the topic", run_topic},
    {"names", "/names [#CHANNEL]", "lists the channel's members here", run_names},
    {"invite", "/invite NICK [#CHANNEL]", "invites NICK to the channel", run_invite},
    {"kick", "/kick [#CHANNEL] NICK [REASON]", "removes NICK from the channel", run_kick},
    {"ban", "/ban [#CHANNEL] NICK|MASK", "bans a mask (a nick: nick!*@*)", run_ban},
    {"unban", "/unban [#CHANNEL] NICK|MASK", "lifts that ban", run_unban},
    {"mode", "/mode [TARGET] MODES [ARGS]", "sets modes (of this tab's channel by default)", run_mode},
    {"op", "/op [#CHANNEL] NICK...", "gives operator status", run_op},
    {"deop", "/deop [#CHANNEL] NICK...", "takes operator status", run_deop},
    {"voice", "/voice [#CHANNEL] NICK...", "gives voice", run_voice},
    {"devoice", "/devoice [#CHANNEL] NICK...", "takes voice", run_devoice},
    {"away", "/away REASON", "marks you away with REASON", run_away},
    {"back", "/back", "marks you back", run_back},
    {"ping", "/ping [NICK]", "the round trip to NICK, or to the server", run_ping},
    {"ignore", "/ignore [MASK]", "hides a nick or nick!user@host; alone lists the masks", run_ignore},
    {"unignore", "/unignore MASK", "shows that mask's lines again", run_unignore},
    {"nick", "/nick NEW", "changes the own nick", run_nick},
    {"quit", "/quit [TEXT]", "disconnects", run_quit},
    {"list", "/list [MASK or >N]", "the server's channels in a window: sort, filter, join",
     [](const Context& c) { return channel_list_run(c.rest); }},
    {"whois", "/whois NICK", "who NICK is, told in this tab",
     [](const Context& c) { return whois_takes(c.rest) ? whois_send(c.rest) : kShowUsage; }},
    {"raw", "/raw LINE", "sends an IRC line as it is", run_raw},
    {"quote", "/quote LINE", "the same as /raw", run_raw},
    {"clear", "/clear", "empties this tab", run_clear},
    {"help", "/help", "this list", run_help},
};

// The whole word must match, in any case: "JOIN" finds join, "jo" finds nothing. The empty word of
// a lone "/" matches no row and is reported as unknown.
const SlashCommand* find_command(const QString& word) {
  for (const SlashCommand& command : kCommands)
    if (word.compare(QLatin1String(command.name), Qt::CaseInsensitive) == 0) return &command;
  return nullptr;
}

}  // namespace

bool is_slash_command(const QString& typed) {
  // "/join" is a command; "//join" is text to be said.
  return typed.startsWith(u'/') && !typed.startsWith(QStringLiteral("//"));
}

QString said_line(const QString& typed) {
  // Drops one slash of two, so "//join" is said as "/join"; other lines pass unchanged.
  return typed.startsWith(QStringLiteral("//")) ? typed.mid(1) : typed;
}

int slash_command_run(const QString& typed) {
  // Fills both forms of the name: tab_name() reads the wide one and Context::tab points to the
  // converted one. Without it the command would act on a tab read earlier.
  if (!read_selected_tab_name()) return -1;
  // Drops the first character unchecked, so the caller must pass only lines that is_slash_command
  // accepts.
  const Words words = split_first(typed.mid(1));
  const SlashCommand* command = find_command(words.first);
  if (command == nullptr) {
    show_in_current(QStringLiteral("Unknown command /%1; /help lists the commands.")
                        .arg(words.first.left(kStateTextSize - 1)));
    return -1;
  }
  // tab points into the shared input buffer and is no copy: a command that reads another tab's
  // name on its way changes its own target.
  const Context context{words.rest, client_state().input.tab_name_converted};
  const int result = command->run(context);
  if (result == kShowUsage)
    show_in_current(QStringLiteral("Usage: ") + QLatin1String(command->usage));
  // Callers see just 0 or -1; a usage line counts as a failure too.
  return result == 0 ? 0 : -1;
}

QString own_said_line(QStringView text) { return own_line(u": ", text); }

NickRun own_nick_run() { return nick_run(own_nick(), true); }

// The protocol reads a JOIN of the channel "0" as leaving every channel the user is in (RFC 2812,
// 3.2.1): a "0" typed or pasted by mistake would silently end every conversation at once.
bool refuse_leaving_every_channel(QStringView channels) {
  // Each entry is compared after trimming, so "#a, 0" is refused as a whole, while "#0" and "00"
  // pass.
  for (QStringView entry : channels.split(u','))
    if (entry.trimmed() == u"0") {
      show_in_current(QStringLiteral("/join 0 would leave every channel: use /part"));
      return true;
    }
  return false;
}

const QStringList& slash_command_names() {
  // Built at the first call and kept, so the returned reference stays valid while the program
  // runs.
  static const QStringList names = [] {
    QStringList list;
    for (const SlashCommand& command : kCommands) list << u'/' + QLatin1String(command.name);
    return list;
  }();
  return names;
}

const QStringList& slash_command_help() {
  static const QStringList lines = [] {
    QStringList list;
    for (const SlashCommand& command : kCommands)
      list << QStringLiteral("%1: %2").arg(QLatin1String(command.usage), QLatin1String(command.help));
    // Two lines without a row in the table follow the commands: the doubled slash and the text on
    // ignore masks from the resources.
    list << QStringLiteral("//TEXT says /TEXT");
    list << QString::fromUtf8(resource_string(IDS_IGNORE_HELP));
    return list;
  }();
  return lines;
}
