// Registration with a chosen time limit: irc_connect uses 30 s; tests of the time-out's
// aftermath use a short one.
#ifndef TARNWICK_IRC_CONNECT_H
#define TARNWICK_IRC_CONNECT_H

#include <chrono>

#include "irc/irc.h"

namespace tarnwick::irc {

inline constexpr std::chrono::milliseconds kRegistrationTimeLimit{30000};

// irc_connect with welcome_limit in place of the 30-second limit.
int connect_within(irc_t *irc, std::chrono::milliseconds welcome_limit);

}  // namespace tarnwick::irc

#endif
