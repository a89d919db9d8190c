// /whois NICK: asks the server who NICK is; the answer is told as one block in the tab where it
// was typed (client/whois_replies.h).
#pragma once

#include <QString>

// Whether rest is one nick, the only thing /whois takes.
bool whois_takes(const QString& rest);
// Sends WHOIS for nick and expects its answer in the selected tab: 0, or -1 when it was not sent.
int whois_send(const QString& nick);
