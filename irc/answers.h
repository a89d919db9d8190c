// What the engine answers by itself while it reads, whichever reader met the line: the caller
// never sees these lines, and a link left unanswered would be dropped or stuck in registration.
#ifndef TARNWICK_IRC_ANSWERS_H
#define TARNWICK_IRC_ANSWERS_H

#include "irc/irc.h"

namespace tarnwick::irc {

// Sends the PONG to a server's PING; parameter is the PING's parameter as it arrived, and is cut
// at its first CR or LF in place. 0, or -1 as for a failed irc_send_message.
int answer_ping(irc_t *irc, char *parameter);

// Asks for a random nick after a 433 (nick in use). 0, or -1 as for a failed irc_send_message.
int answer_nick_in_use(irc_t *irc);

}  // namespace tarnwick::irc

#endif
