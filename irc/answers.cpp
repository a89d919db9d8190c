#include "irc/answers.h"

#include <cstring>

namespace tarnwick::irc {

int answer_ping(irc_t *irc, char *parameter) {
  // A PONG cannot carry a line break; the token up to one still answers the PING.
  parameter[std::strcspn(parameter, "\r\n")] = '\0';
  return irc_send_message(irc, IRC_SEND_PONG, &parameter, 1);
}

int answer_nick_in_use(irc_t *irc) { return irc_send_message(irc, IRC_SEND_NICK, nullptr, 0); }

}  // namespace tarnwick::irc
