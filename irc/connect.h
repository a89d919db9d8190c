// Registration with a chosen time limit: irc_connect uses 30 s; tests of the time-out's
// aftermath use a short one.
#ifndef TARNWICK_IRC_CONNECT_H
#define TARNWICK_IRC_CONNECT_H

#include <chrono>
#include <string>
#include <vector>

#include "irc/irc.h"

namespace tarnwick::irc {

inline constexpr std::chrono::milliseconds kRegistrationTimeLimit{30000};

// irc_connect with welcome_limit in place of the 30-second limit.
int connect_within(irc_t *irc, std::chrono::milliseconds welcome_limit);

// Sends one command of code per non-empty comma-separated entry of list (the first ten; blanks
// kept), as registration does with the perform commands. -1 at the first failed send.
int send_list(irc_t *irc, const char *list, int code);

// Sends each JOIN line (irc/join_list.h) as it is; -1 at the first failed send.
int send_joins(irc_t *irc, const std::vector<std::string> &lines);

// The TLS handshake on the connected record when the session asks for TLS (0 at once when not),
// within deadline and ended early by wake_fd; records its report for irc_get_tls_report.
// plain_text, when given, says on -1 whether the server answered with a line of text.
int secure_link(irc_t *irc, std::chrono::steady_clock::time_point deadline, int wake_fd,
                bool *plain_text = nullptr);

}  // namespace tarnwick::irc

#endif
