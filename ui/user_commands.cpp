// The user's own commands: away and back, a channel's members, a round trip, the ignore list.
#include "ui/slash_command_parts.h"

#include "client/asked_replies.h"
#include "client/ignore_masks.h"
#include "client/names_requests.h"
#include "client/session_model.h"
#include "config/profile.h"
#include "resources/resources.h"

#include <cstring>

namespace slash {

namespace {

QString text_of(int id) { return QString::fromUtf8(resource_string(id)); }

// The list is written into the profile file through its store, so the next start ignores the
// same masks; the other keys of the file stay as they are.
bool keep_ignore_list(const char* list) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return false;
  const char16_t* file = client_state().profile_file;
  const bool kept = profile_ini_load(&ini, file) == 0 &&
                    iniparser_setstring(&ini, "client", "ignore", list) == 0 &&
                    profile_ini_store(&ini, file) == 0;
  iniparser_destroy(&ini);
  return kept;
}

// Puts masks in force and into the profile; what the tab is told.
QString take_ignore_list(const IgnoreMasks& masks, const QString& done) {
  char (&list)[sizeof ProfileSettings::ignore] = client_state().settings.ignore;
  const QByteArray bytes = masks.text().toUtf8();
  if (static_cast<std::size_t>(bytes.size()) >= sizeof list) return text_of(IDS_IGNORE_TOO_LONG);
  std::memcpy(list, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
  if (!keep_ignore_list(list))
    return done + u'\n' + text_of(IDS_IGNORE_NOT_SAVED).arg(QString::fromUtf16(client_state().profile_file));
  return done;
}

IgnoreMasks ignore_list_in_force() { return IgnoreMasks(QString::fromUtf8(client_state().settings.ignore)); }

void show_lines(const QString& text) {
  for (const QString& line : text.split(u'\n')) show_in_current(line);
}

}  // namespace

// /away lunch   ->   AWAY :lunch   (AWAY without a text would mean back)
int run_away(const Context& c) {
  if (c.rest.isEmpty()) return kShowUsage;
  return send_raw(QStringLiteral("AWAY :") + c.rest);
}

// /back   ->   AWAY
int run_back(const Context& c) { return c.rest.isEmpty() ? send_raw(QStringLiteral("AWAY")) : kShowUsage; }

// /names [#c]   ->   NAMES #c; the reply is shown here as one line
int run_names(const Context& c) {
  const ChannelWords words = target_channel(c);
  const SessionText<kNameSize> channel(words.channel);
  if (words.channel.isEmpty() || !words.rest.isEmpty()) return kShowUsage;
  if (!channel.ok || session_send(IRC_SEND_NAMES, {channel.bytes}) != 0) return -1;
  // A refresh of the nick list already sent for the channel is answered first.
  names_asked(words.channel, tab_name(), names_request_outstanding(channel.bytes) ? 1 : 0);
  return 0;
}

// /ping bob   ->   PRIVMSG bob :\1PING token\1        /ping   ->   PING :token
int run_ping(const Context& c) {
  if (c.rest.contains(u' ')) return kShowUsage;
  const QString token = ping_asked(tab_name());
  if (c.rest.isEmpty()) return send_raw(QStringLiteral("PING :") + token);
  const SessionText<kNameSize> nick(c.rest);
  const SessionText<kNameSize> request(QStringLiteral("PING ") + token);
  return nick.ok && request.ok ? session_send(IRC_SEND_CTCP, {nick.bytes, request.bytes}) : -1;
}

// /ignore bob, /ignore *!*@spam.example; /ignore alone lists the masks
int run_ignore(const Context& c) {
  if (c.rest.contains(u' ')) return kShowUsage;
  IgnoreMasks masks = ignore_list_in_force();
  if (c.rest.isEmpty()) {
    show_in_current(masks.empty() ? text_of(IDS_IGNORE_NONE) : text_of(IDS_IGNORE_LIST).arg(masks.text()));
    return 0;
  }
  if (!masks.add(c.rest, session_model().case_mapping())) {
    show_in_current(text_of(IDS_IGNORE_ALREADY).arg(c.rest));
    return 0;
  }
  show_lines(take_ignore_list(masks, text_of(IDS_IGNORE_ADDED).arg(c.rest)));
  return 0;
}

// /unignore bob
int run_unignore(const Context& c) {
  if (c.rest.isEmpty() || c.rest.contains(u' ')) return kShowUsage;
  IgnoreMasks masks = ignore_list_in_force();
  if (!masks.remove(c.rest, session_model().case_mapping())) {
    show_in_current(text_of(IDS_IGNORE_NOT_THERE).arg(c.rest));
    return 0;
  }
  show_lines(take_ignore_list(masks, text_of(IDS_IGNORE_REMOVED).arg(c.rest)));
  return 0;
}

}  // namespace slash
