/*
 * Splits and assembles the text parameters of chat commands, without any state of its own.
 */
#include "ui/command_words.h"

// With "#a" a channel, "#a hi there" gives "#a" and "hi there"; otherwise all words are the rest
// and the tab is used if it is a channel.
ChannelWords channel_and_rest(const QString& words, const QString& tab, const IsChannelName& is_channel) {
  const QString trimmed = words.trimmed();
  const qsizetype blank = trimmed.indexOf(u' ');
  const QString first = blank < 0 ? trimmed : trimmed.left(blank);
  if (!first.isEmpty() && is_channel(first))
    return {first, blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed()};
  return {is_channel(tab) ? tab : QString(), trimmed};
}

QStringList member_mode_parameters(QChar sign, QChar mode, const QStringList& nicks, int per_line) {
  // At least 1, or the loop would never advance. Five nicks at 3 per line give "+ooo a b c" and
  // "+oo d e".
  const qsizetype most = per_line < 1 ? 1 : per_line;
  QStringList lines;
  for (qsizetype from = 0; from < nicks.size(); from += most) {
    const QStringList batch = nicks.mid(from, most);
    lines << QString(sign) + QString(batch.size(), mode) + u' ' + batch.join(u' ');
  }
  return lines;
}

QString ban_mask(QStringView word) {
  // Already a mask, so kept as it is; a plain "bob" becomes "bob!*@*".
  if (word.contains(u'!') || word.contains(u'@') || word.contains(u'*')) return word.toString();
  return word.toString() + QStringLiteral("!*@*");
}
