#include "ui/whois_command.h"

#include "client/client_state.h"
#include "client/whois_replies.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/session_text.h"

bool whois_takes(const QString& rest) { return !rest.isEmpty() && !rest.contains(u' '); }

int whois_send(const QString& nick) {
  char16_t tab[kStateTextSize];
  if (chat_window_current_name(client_widgets().tab_control, tab, kStateTextSize) < 0) return -1;
  char line[kStateTextSize + 8];
  if (to_session_text(QStringLiteral("WHOIS ") + nick, line, sizeof line) < 0) return -1;
  // Expected before it is sent: the reader may take the first reply before this returns.
  whois_expect(nick, QString::fromUtf16(tab));
  return session_send(IRC_SEND_RAW, {line});
}
