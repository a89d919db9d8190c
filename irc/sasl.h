// Capability negotiation and the SASL login during registration, for a session given a mechanism
// with irc_set_sasl. A session without one registers exactly as before.
#ifndef TARNWICK_IRC_SASL_H
#define TARNWICK_IRC_SASL_H

#include <string>
#include <string_view>
#include <vector>

#include "irc/irc.h"

namespace tarnwick::irc {

// Whether the session asks for SASL (and so opens its registration with CAP LS 302).
bool wants_sasl(const irc_t &irc);
// Sends "CAP LS 302"; 0 or -1 as a send.
int open_negotiation(irc_t *irc);
// Before anything is connected: -1 with the reason kept for irc_get_login_failure when the
// session's login would send its password in the clear (irc_clear_login_refusal); 0 otherwise.
int refuse_login_in_the_clear(irc_t *irc);
// After NICK and USER: reads the capability list, requests sasl (and multi-prefix when offered),
// logs in and sends "CAP END". 0 when logged in; -1 otherwise, with the reason kept for
// irc_get_login_failure and nothing more sent.
int negotiate_login(irc_t *irc);

// The next line of the link, PINGs answered, NUL-terminated in irc->recv_line. 0 or -1 as for a
// failed irc_recv_message.
int read_registration_line(irc_t *irc);

// One server line split as the protocol frames it: the command and its parameters, the
// trailing one included. The prefix is dropped.
struct ServerLine {
  std::string command;
  std::vector<std::string> params;
};
ServerLine split_server_line(std::string_view line);

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace tarnwick::irc

#endif
