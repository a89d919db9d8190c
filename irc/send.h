// irc_send_message with an end: the engine's own sends that may not block for long.
#ifndef TARNWICK_IRC_SEND_H
#define TARNWICK_IRC_SEND_H

#include <chrono>

#include "irc/irc.h"

namespace tarnwick::irc {

// irc_send_message that gives up at deadline, both waiting for the send lock and waiting for
// the peer to take the line: -1 then, as for a failed send.
int send_message_by(irc_t *irc, int code, char **args, int argc, std::chrono::steady_clock::time_point deadline);

}  // namespace tarnwick::irc

#endif
