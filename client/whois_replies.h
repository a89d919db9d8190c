// The replies to a /whois, gathered and told as one block in the tab where it was asked, once the
// server has said the last of them (318). Only replies about a nick asked for are taken; the
// others go where any numeric goes.
#pragma once

#include "client/server_replies.h"

#include <QString>
#include <QStringView>
#include <cstdint>

// A WHOIS of nick was sent from tab.
void whois_expect(QStringView nick, QStringView tab);
// Takes reply when it is about a nick asked for: true then. At its end the block is told.
bool whois_take(const ReplyWords& reply);

// "10 s", "3 min 4 s", "2 h 5 min".
QString spoken_duration(std::int64_t seconds);
