// Learning the server's naming rules from its 005 (ISUPPORT) reply.
#ifndef TARNWICK_IRC_ISUPPORT_H
#define TARNWICK_IRC_ISUPPORT_H

#include "irc/irc.h"

namespace tarnwick::irc {

// rest is everything after "005 ": the own nick, then KEY=VALUE words. Stores CHANTYPES,
// CASEMAPPING, PREFIX, CHANNELLEN, NICKLEN / MAXNICKLEN and MODES (a positive number) into
// irc; other words are ignored.
// Splits rest in place.
void learn_isupport(irc_t &irc, char *rest);

}  // namespace tarnwick::irc

#endif
