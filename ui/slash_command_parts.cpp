/*
 * Helpers the commands share: they split the typed words, tell channel names from others and
 * convert text to session bytes, refusing to send what does not fit whole.
 */
#include "ui/slash_command_parts.h"

#include "platform/chat_view.h"
#include "platform/tab_control.h"
#include "ui/client_widgets.h"
#include "ui/message_view.h"

namespace slash {

Words split_first(const QString& text) {
  const QString trimmed = text.trimmed();
  // Only a space splits: "bob  hi there" gives "bob" and "hi there", and a lone word gives an
  // empty rest.
  const qsizetype blank = trimmed.indexOf(u' ');
  if (blank < 0) return {trimmed, QString()};
  return {trimmed.left(blank), trimmed.mid(blank + 1).trimmed()};
}

bool is_channel(const char* name) {
  return irc_validate_channel(&client_state().session, name) == 0;
}

bool is_channel_name(QStringView name) {
  const SessionText<kNameSize> converted(name);
  return converted.ok && is_channel(converted.bytes);
}

// Shows what read_selected_tab_name stored last, so that must have run before.
QString tab_name() { return QString::fromUtf16(client_state().input.tab_name); }

ChannelWords target_channel(const Context& c) {
  return channel_and_rest(c.rest, tab_name(), is_channel_name);
}

void show_in_current(const QString& line, const ColourRecord* colour, int brk, const NickRun* nick) {
  chat_view_append_current(client_widgets().tab_control, line, colour, brk, nick);
}

int send_raw(const QString& line) {
  const SessionText<kTextSize> converted(line);
  return converted.ok ? session_send(IRC_SEND_RAW, {converted.bytes}) : -1;
}

}  // namespace slash
