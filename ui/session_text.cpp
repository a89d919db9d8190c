#include "ui/session_text.h"

#include "client/client_state.h"
#include "client/own_echoes.h"
#include "client/server_replies.h"
#include "base/codepage.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/input_keys.h"
#include "ui/message_view.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

std::u16string_view wide_view(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

// With size 8, seven bytes written leave no spare room (7 + 1 >= 8) and the text is converted back
// and compared; six bytes skip that step.
int to_session_text(QStringView text, char* out, std::size_t size) {
  const int written = codepage_from_wide(client_state().settings.code_page, wide_view(text), out, size);
  if (written < 0) return -1;
  // A full buffer means the conversion may have stopped early: check by converting back.
  if (static_cast<std::size_t>(written) + 1 >= size && from_session_text(out) != text) return -1;
  return written;
}

QString from_session_text(const char* text) {
  char16_t wide[1024];
  const int written = codepage_to_wide(client_state().settings.code_page, text, wide, std::size(wide));
  if (written < 0) return {};
  return QString::fromUtf16(wide, written);
}

namespace {

bool convert_tab_name() {
  InputBuffers& input = client_state().input;
  const QStringView name(static_cast<const char16_t*>(input.tab_name));
  return to_session_text(name, input.tab_name_converted, sizeof input.tab_name_converted) >= 0;
}

}  // namespace

bool read_selected_tab_name() {
  ClientState& state = client_state();
  if (chat_window_current_name(client_widgets().tab_control, state.input.tab_name,
                               kStateTextSize) < 0)
    return false;
  return convert_tab_name();
}

bool read_tab_name(int index) {
  ClientState& state = client_state();
  if (chat_window_name(client_widgets().tab_control, index, state.input.tab_name,
                       kStateTextSize) < 0)
    return false;
  return convert_tab_name();
}

// Compares the prefix alone: ".status2" matches too, while ".stat" differs at its terminator.
bool is_status_tab(const char* name) {
  return std::strncmp(name, kStatusTabPrefix, std::strlen(kStatusTabPrefix)) == 0;
}

namespace {

constexpr char16_t kNotReading[] = u"not sent: the server is not reading";

// Told in the selected tab, where the user typed or chose the command.
void tell_not_read() {
  chat_view_append_current(client_widgets().tab_control, QString::fromUtf16(kNotReading), nullptr,
                           BREAK_STAMPED);
}

// The command word of an outgoing kind that the server may refuse about a target.
const char* command_of(int code) {
  switch (code) {
    case IRC_SEND_PRIVMSG:
    case IRC_SEND_CTCP: return "PRIVMSG";
    case IRC_SEND_JOIN: return "JOIN";
    case IRC_SEND_PART: return "PART";
    case IRC_SEND_KICK: return "KICK";
    case IRC_SEND_NICK: return "NICK";
    case IRC_SEND_TOPIC_SET:
    case IRC_SEND_TOPIC_GET: return "TOPIC";
    case IRC_SEND_MODE: return "MODE";
    case IRC_SEND_NAMES: return "NAMES";
    default: return nullptr;
  }
}

// What the user sent, with the tab it was sent from: the server's refusal of it belongs there.
void note_sent(int code, std::initializer_list<const char*> args) {
  char16_t name[kStateTextSize];
  if (chat_window_current_name(client_widgets().tab_control, name, kStateTextSize) < 0) return;
  const QString tab = QString::fromUtf16(name);
  if (code == IRC_SEND_RAW && args.size() == 1) {
    note_sent_line(from_session_text(*args.begin()), tab);
    return;
  }
  const char* command = command_of(code);
  if (command == nullptr || args.size() == 0) return;
  // A kick names the channel and the nick; the others their one target first.
  const std::size_t named = code == IRC_SEND_KICK ? 2 : 1;
  QStringList targets;
  std::size_t taken = 0;
  for (const char* arg : args)
    if (taken++ < named) targets << from_session_text(arg).split(u',', Qt::SkipEmptyParts);
  sent_commands().note(QString::fromLatin1(command), targets, tab);
}

// The first word of a raw line, upper-cased.
QByteArray command_word(const char* line) {
  const char* end = std::strchr(line, ' ');
  const std::size_t length = end == nullptr ? std::strlen(line) : static_cast<std::size_t>(end - line);
  return QByteArray(line, static_cast<qsizetype>(length)).toUpper();
}

// The commands whose replies answer the user: they belong in the tab the user asked from.
bool is_labeled_query(int code, std::initializer_list<const char*> args) {
  switch (code) {
    case IRC_SEND_NAMES:
    case IRC_SEND_MODE: return true;
    case IRC_SEND_RAW: break;
    default: return false;
  }
  if (args.size() != 1) return false;
  // Not TOPIC: its topic line goes to the channel by itself, and the line of who set it with it.
  static const QByteArray kQueries[] = {"WHOIS", "WHOWAS", "WHO", "LIST", "MODE", "NAMES"};
  const QByteArray word = command_word(*args.begin());
  return std::find(std::begin(kQueries), std::end(kQueries), word) != std::end(kQueries);
}

bool has_labels() {
  return (irc_get_capabilities(&client_state().session) & IRC_CAP_LABELED_RESPONSE) != 0;
}

int queue_message(int code, std::initializer_list<const char*> args, char** pointers, int count) {
  irc_t* session = &client_state().session;
  if (!has_labels() || !is_labeled_query(code, args))
    return irc_queue_message(session, code, pointers, count);
  const QByteArray label = reply_labels().issue(selected_tab_name(client_widgets().tab_control));
  return irc_queue_labeled_message(session, label.constData(), code, pointers, count);
}

}  // namespace

bool awaits_echo(EventKind kind, const QString& target, const QString& text) {
  if (!echoes_own_lines()) return false;
  await_echo(AwaitedEchoes::Awaited{kind, target, text, selected_tab_name(client_widgets().tab_control), {}});
  return true;
}

int session_send(int code, std::initializer_list<const char*> args) {
  std::array<char*, 4> pointers{};
  if (args.size() > pointers.size()) return -1;
  std::size_t count = 0;
  // irc_queue_message reads its arguments only; its C signature is not const-qualified.
  for (const char* arg : args) pointers[count++] = const_cast<char*>(arg);
  // Queued, never sent here: the window must not wait for a server that stops reading.
  const int result = queue_message(code, args, pointers.data(), static_cast<int>(count));
  if (result == IRC_QUEUE_FULL) tell_not_read();
  if (result == 0) note_sent(code, args);
  return result == 0 ? 0 : -1;
}
