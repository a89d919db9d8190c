// The SASL login during registration, for a session given a mechanism with irc_set_sasl, and the
// splitting of the lines registration reads.
#ifndef TARNWICK_IRC_SASL_H
#define TARNWICK_IRC_SASL_H

#include <string>
#include <string_view>
#include <vector>

#include "irc/irc.h"

namespace tarnwick::irc {

// Whether the session asks for SASL (and so needs the sasl capability).
bool wants_sasl(const irc_t &irc);
// Before anything is connected: -1 with the reason kept for irc_get_login_failure when the
// session's login would send its password in the clear (irc_clear_login_refusal); 0 otherwise.
int refuse_login_in_the_clear(irc_t *irc);

struct Offer;
struct ServerLine;
// Why the offer cannot serve the session's login; "" when it can.
std::string sasl_offer_refusal(const Offer &offer, int32_t mechanism);
// With sasl acknowledged: the login, from the mechanism to 903. "" when logged in, else the reason.
std::string log_in(irc_t *irc);
// CAP DEL sasl: the server no longer offers what the login needs (cap-notify comes with 302).
bool withdraws_sasl(const ServerLine &line);
// Ends the login with reason: kept for irc_get_login_failure and told on the console. -1.
int fail_login(irc_t *irc, const std::string &reason);

// Reasons of a failed login that the negotiation shares.
inline constexpr char kLoginEnded[] = "the connection ended during the login";
inline constexpr char kLoginClosed[] = "the server closed the link";
inline constexpr char kLoginWithdrawn[] = "the server withdrew SASL during the login";

// The next line of the link, PINGs answered, NUL-terminated in irc->recv_line. 0 or -1 as for a
// failed irc_recv_message.
int read_registration_line(irc_t *irc);
// read_registration_line, split; false when the link failed or closed. A nick in use is answered
// on the way, as the welcome's wait does, so the negotiation is not stuck behind it.
bool next_registration_line(irc_t *irc, ServerLine *line);

// One server line split as the protocol frames it: the command and its parameters, the
// trailing one included. The prefix is dropped.
struct ServerLine {
  std::string command;
  std::vector<std::string> params;
};
ServerLine split_server_line(std::string_view line);
// "CAP <target> <subcommand> ..." with its list.
bool is_cap(const ServerLine &line, std::string_view subcommand);
// Sends one complete line; 0 or -1 as irc_send_message.
int send_raw(irc_t *irc, const std::string &line);

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace tarnwick::irc

#endif
