// How the words typed after a command are read, apart from any session: which channel a channel
// command acts on, how member modes for several nicks are cut into MODE lines, and the mask a ban
// of a bare nick takes.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

using IsChannelName = std::function<bool(QStringView)>;

struct ChannelWords {
  QString channel;  // empty when neither the words nor the tab name one
  QString rest;     // the words after a leading channel name, or all of them
};

// A leading channel name is the command's channel, as every client reads "/part #other" or
// "/topic #c text"; without one, the tab's when the tab is a channel.
ChannelWords channel_and_rest(const QString& words, const QString& tab, const IsChannelName& is_channel);

// "+o" for several nicks as MODE parameters of at most per_line modes each (the server's MODES):
// "+ooo alice bob carol", "+o dave". per_line below 1 counts as 1.
QStringList member_mode_parameters(QChar sign, QChar mode, const QStringList& nicks, int per_line);

// What /ban and /unban set: a mask as typed, a bare nick as nick!*@* (anyone using that nick).
QString ban_mask(QStringView word);
