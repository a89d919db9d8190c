/*
 * Brings an irc_t record to its starting state and wipes it again. irc_init clears the record and
 * its side state, then checks the arguments, and only then fills in defaults and the caller's
 * texts.
 */
#include <cstring>

#include "irc/irc.h"
#include "irc/session_side.h"
#include "irc/text.h"

using tarnwick::irc::copy_bounded;

namespace {

bool is_empty(const char *text) { return text == nullptr || *text == '\0'; }

}  // namespace

extern "C" {

int irc_init(irc_t *irc, const char *host, const char *port, const char *password, const char *user,
             const char *realname, const char *nick, const char *perform, const char *channels,
             int autojoin_delay) {
  std::memset(irc, 0, sizeof *irc);
  // Comes before the argument check, so a call that returns -1 has already dropped earlier TLS,
  // SASL and limit settings.
  tarnwick::irc::reset_session_side(*irc);
  if (is_empty(host) || is_empty(port) || is_empty(user) || is_empty(realname) || is_empty(nick) ||
      autojoin_delay < 0)
    return -1;
  // The naming rules every server starts from until its 005 reply says otherwise.
  copy_bounded(irc->prefix_modes, "ov");
  // Matches prefix_modes by position: o goes with @, v with +.
  copy_bounded(irc->prefix_symbols, "@+");
  copy_bounded(irc->chantypes, "#");
  irc->channellen = 200;
  irc->nicklen = 16;
  irc->casemapping = IRC_CASEMAPPING_RFC1459;
  irc->modes = 3;
  copy_bounded(irc->host, host);
  copy_bounded(irc->port, port);
  copy_bounded(irc->password, password);
  copy_bounded(irc->user, user);
  copy_bounded(irc->realname, realname);
  copy_bounded(irc->nick, nick);
  copy_bounded(irc->perform, perform);
  copy_bounded(irc->channels, channels);
  irc->autojoin_delay = autojoin_delay;
  return 0;
}

// Clears the record only; its side state stays until irc_init runs on the same address.
void irc_destroy(irc_t *irc) { std::memset(irc, 0, sizeof *irc); }

}  // extern "C"
