// The channel operator's commands. Each acts on a leading channel name when the words begin with
// one, else on the tab's channel; in a tab that is no channel, a command without a channel name
// shows its usage.
#include "ui/slash_command_parts.h"

namespace slash {

namespace {

int send_mode(const QString& target, const QString& parameters) {
  return send_raw(QStringLiteral("MODE %1 %2").arg(target, parameters));
}

// /op alice bob   ->   MODE #c +oo alice bob, in lines of at most the server's MODES modes
int run_member_mode(const Context& c, QChar sign, QChar mode) {
  const ChannelWords words = target_channel(c);
  const QStringList nicks = words.rest.split(u' ', Qt::SkipEmptyParts);
  if (words.channel.isEmpty() || nicks.isEmpty()) return kShowUsage;
  int result = 0;
  // Every line goes: the server judges each nick on its own.
  for (const QString& parameters : member_mode_parameters(sign, mode, nicks, client_state().session.modes))
    if (send_mode(words.channel, parameters) != 0) result = -1;
  return result;
}

// /ban bob   ->   MODE #c +b bob!*@*
int run_ban_mode(const Context& c, QChar sign) {
  const ChannelWords words = target_channel(c);
  if (words.channel.isEmpty() || words.rest.isEmpty() || words.rest.contains(u' ')) return kShowUsage;
  return send_mode(words.channel, sign + QStringLiteral("b ") + ban_mask(words.rest));
}

bool is_own_nick(QStringView word) {
  return word.compare(from_session_text(client_state().session.nick), Qt::CaseInsensitive) == 0;
}

// A word that begins with a sign is a mode word, even where "+" also begins channel names: such
// channels take no modes.
bool names_target(QStringView word) {
  if (word.isEmpty() || word.startsWith(u'+') || word.startsWith(u'-')) return false;
  return is_channel_name(word) || is_own_nick(word);
}

}  // namespace

// /invite bob [#c]   or   /invite #c bob   ->   INVITE bob #c
int run_invite(const Context& c) {
  const QStringList words = c.rest.split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty() || words.size() > 2) return kShowUsage;
  QString nick = words[0];
  QString channel = words.size() == 2 ? words[1] : tab_name();
  if (is_channel_name(words[0])) {
    if (words.size() != 2) return kShowUsage;
    channel = words[0];
    nick = words[1];
  }
  if (!is_channel_name(channel) || is_channel_name(nick)) return kShowUsage;
  return send_raw(QStringLiteral("INVITE %1 %2").arg(nick, channel));
}

// /kick bob [reason]   or   /kick #c bob [reason]   ->   KICK #c bob :reason (the profile's kick
// message by default)
int run_kick(const Context& c) {
  const ChannelWords words = target_channel(c);
  const Words nick_and_reason = split_first(words.rest);
  const SessionText<kNameSize> channel(words.channel);
  const SessionText<kNameSize> nick(nick_and_reason.first);
  if (words.channel.isEmpty() || nick_and_reason.first.isEmpty()) return kShowUsage;
  if (!channel.ok || !nick.ok) return -1;
  if (nick_and_reason.rest.isEmpty())
    return session_send(IRC_SEND_KICK, {channel.bytes, nick.bytes, client_state().settings.kick});
  const SessionText<kTextSize> reason(nick_and_reason.rest);
  return reason.ok ? session_send(IRC_SEND_KICK, {channel.bytes, nick.bytes, reason.bytes}) : -1;
}

int run_ban(const Context& c) { return run_ban_mode(c, u'+'); }
int run_unban(const Context& c) { return run_ban_mode(c, u'-'); }

// /mode +m   ->   MODE #c +m        /mode #other +k key, /mode me +i   ->   as typed
int run_mode(const Context& c) {
  const Words words = split_first(c.rest);
  if (names_target(words.first))
    return words.rest.isEmpty() ? send_raw(QStringLiteral("MODE ") + words.first)
                                : send_mode(words.first, words.rest);
  const QString tab = tab_name();
  if (!is_channel_name(tab)) return kShowUsage;
  return c.rest.isEmpty() ? send_raw(QStringLiteral("MODE ") + tab) : send_mode(tab, c.rest.trimmed());
}

int run_op(const Context& c) { return run_member_mode(c, u'+', u'o'); }
int run_deop(const Context& c) { return run_member_mode(c, u'-', u'o'); }
int run_voice(const Context& c) { return run_member_mode(c, u'+', u'v'); }
int run_devoice(const Context& c) { return run_member_mode(c, u'-', u'v'); }

}  // namespace slash
