// irc_send_message in its two halves: the outgoing queue builds a line on one thread and sends
// it on another, and the engine's own sends that may not block for long send with an end.
#ifndef TARNWICK_IRC_SEND_H
#define TARNWICK_IRC_SEND_H

#include <chrono>

#include "irc/irc.h"

namespace tarnwick::irc {

// The line irc_send_message would send for these arguments, without CR LF and terminated, in
// line; its length, or -1 for every refusal of irc_send_message (nothing built then). Takes no
// send lock and sends nothing.
long build_message(irc_t *irc, int code, char **args, int argc, char (&line)[512]);

// Sends a line of build_message (length bytes, CR LF added) under the send lock. Gives up at
// deadline (net::kNoDeadline for none), both waiting for the lock and waiting for the peer to take
// the line. 0, or -1 when not connected, the deadline passed or the send failed.
int send_built_line(irc_t *irc, const char *line, long length, std::chrono::steady_clock::time_point deadline);

}  // namespace tarnwick::irc

#endif
